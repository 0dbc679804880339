#!/usr/bin/env bash
# The SNMP library's fuzzers, 60 seconds each (see tests/fuzz/run_snmp_fuzzers.sh
# to run them longer).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec tests/fuzz/run_snmp_fuzzers.sh 60
