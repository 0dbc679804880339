#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures and builds one build directory.
# A new directory is configured as RelWithDebInfo unless the options say
# otherwise; options given for an existing one are applied to it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
if [[ ! -f $dir/build.ninja ]]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif (($#)); then
  cmake -S . -B "$dir" "$@"
fi
cmake --build "$dir" -j "$(nproc)"
