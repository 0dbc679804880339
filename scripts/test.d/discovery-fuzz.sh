#!/usr/bin/env bash
# The discovery fuzzers (reply parser, search-list entries), 30 seconds each,
# in the fuzz build directory that the SNMP fuzzers use.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-30}
dir=build-fuzz
if [[ ! -f $dir/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON > /dev/null
fi
cmake --build "$dir" --target discovery_reply_fuzz search_entry_fuzz -j 2
status=0
for target in discovery_reply_fuzz search_entry_fuzz; do
  corpus=$dir/corpus/$target
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$dir/bin/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -max_len=1024 \
      -print_final_stats=1 -artifact_prefix="$dir/$target-" "$corpus" > "$dir/$target.log" 2>&1; then
    status=1
    echo "$target FAILED: see $dir/$target.log"
  fi
  tail -n 4 "$dir/$target.log"
done
exit $status
