#!/usr/bin/env bash
# Sets up what is missing, builds the normal configuration (Release, as a
# package ships it) and the sanitizer one, and runs every test. Ends non-zero
# on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh

scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
scripts/build.sh build-asan -DCORVANE_SANITIZE=ON
# ThreadSanitizer for the suites whose code crosses threads (label "threaded"):
# only their test targets are built, which keeps the step within CI time.
threaded_tests=(platform_tests ports_tests snmp_tests devsim_tests)
if [[ ! -f build-tsan/build.ninja ]]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TSAN=ON
fi
cmake --build build-tsan -j "$(nproc)" --target "${threaded_tests[@]}"

status=0
passed=0
failed=0
# Runs ctest in one build directory and adds its counts to the totals.
run_ctest() {
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j 2 "$@" 2>&1 | tee "$dir/ctest.log" || status=1
  local summary total bad
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$dir/ctest.log" | tail -1)
  if [[ -z $summary ]]; then
    status=1
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

echo "== tests (normal build)"
run_ctest build --timeout 600
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-asan --timeout 900 -LE no-sanitizer
echo "== tests (ThreadSanitizer: platform, ports, snmp, simulator)"
# The thread-count check of the pty churn test would count ThreadSanitizer's
# own background thread, which starts during that test when it runs alone.
TSAN_OPTIONS=halt_on_error=1 run_ctest build-tsan --timeout 900 -L threaded -LE no-sanitizer \
  -E 'PtyPort.ManyCreatesAndDeletesLeaveNothingBehind'

for extra in scripts/test.d/*.sh; do
  [[ -e $extra ]] || continue
  echo "== $extra"
  if bash "$extra"; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi
done
echo "tests: $passed passed, $failed failed"
exit $status
