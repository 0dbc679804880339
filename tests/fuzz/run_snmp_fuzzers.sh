#!/usr/bin/env bash
# run_snmp_fuzzers.sh [SECONDS]: builds the SNMP fuzz targets with clang in
# build-fuzz and runs each for SECONDS (default 60) under ASan and UBSan,
# keeping the corpus in build-fuzz/corpus/<target>. Ends non-zero on a crash,
# leak or hang. Run it for hours with e.g. `tests/fuzz/run_snmp_fuzzers.sh 3600`.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
dir=build-fuzz
if [[ ! -f $dir/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON > /dev/null
fi
cmake --build "$dir" --target snmp_decode_fuzz snmp_recv_fuzz -j 2
status=0
pids=()
targets=(snmp_decode_fuzz snmp_recv_fuzz)
# The two fuzzers run side by side, one core each.
for target in "${targets[@]}"; do
  corpus=$dir/corpus/$target
  mkdir -p "$corpus"
  n=0
  while read -r line; do
    [[ $line == \#* || -z $line ]] && continue
    n=$((n + 1))
    echo "$line" | xxd -r -p > "$corpus/seed-$n"
  done < tests/fuzz/snmp_seeds.txt
  echo "== $target for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/bin/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -max_len=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/$target-" "$corpus" > "$dir/$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if ! wait "${pids[$i]}"; then
    status=1
    echo "$target FAILED: see $dir/$target.log"
  fi
  echo "== $target"
  tail -n 8 "$dir/$target.log"
done
exit $status
