#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Corvane. Without arguments it
# runs the demo (simulated device servers on 127.77.0.1-8, nothing sent to
# your network); with arguments it passes them to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
scripts/build.sh build
if [[ $# -eq 0 ]]; then exec build/bin/corvane --demo; fi
exec build/bin/corvane "$@"
