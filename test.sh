#!/usr/bin/env bash
# Sets up what is missing, builds the normal and the sanitizer configuration,
# and runs every test. Ends non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps.sh

scripts/build.sh build
scripts/build.sh build-asan -DCORVANE_SANITIZE=ON

status=0
echo "== tests (normal build)"
ctest --test-dir build --output-on-failure -j 2 --timeout 600 || status=1
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j 2 --timeout 900 -LE no-sanitizer || status=1

for extra in scripts/test.d/*.sh; do
  [[ -e $extra ]] || continue
  echo "== $extra"
  bash "$extra" || status=1
done
exit $status
