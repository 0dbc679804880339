#!/usr/bin/env bash
# Makes the README's screenshots (docs/images/) under Xvfb: the end-to-end
# test drives the main window on the simulator's demo servers and saves the
# main window, the Virtual Port dialog and the status window as it goes.
# Everything stays on 127.77.0.x.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build >/dev/null
mkdir -p docs/images
CORVANE_SCREENSHOT_DIR=$PWD/docs/images QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s '-screen 0 1280x800x24' build/bin/app_tests --gtest_filter='DemoEndToEnd.*'
ls -l docs/images
