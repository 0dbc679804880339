#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Corvane.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh
scripts/build.sh build
exec build/bin/corvane "$@"
