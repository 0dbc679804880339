#!/usr/bin/env bash
# Benchmark: a discovery search of 50, 200 and 400 simulated devices in a
# netlab (needs root; nothing leaves the lab's namespaces). Prints, per size,
# the time until every device is listed and until the search ends; then the
# same search reading every device's details over SNMP, all answering and
# with every second device silent on SNMP.
# Targets: every device within 0.5 s of the first request; the search ends
# within two broadcast waits of the last new reply; the details of 200
# devices within 2 s; with half of them silent, the search with details ends
# within one GetTimeout with its retries (15 s) plus 2 s after the search
# without them.
#
#   bench/discovery/run.sh [BUILD_DIR] [WAIT_MS]
set -euo pipefail
build=${1:-build}
wait_ms=${2:-3000}
root=$(cd "$(dirname "$0")/../.." && pwd)
export SIM="$root/$build/bin/corvane-devsim" BENCH="$root/$build/bin/discovery_bench" WAIT_MS="$wait_ms"
netlab=${CORVANE_NETLAB:-$root/../shared/tools/netlab}
for f in "$SIM" "$BENCH"; do [[ -x $f ]] || { echo "no $f: build corvane-devsim and discovery_bench" >&2; exit 2; }; done
[[ $(id -u) == 0 ]] || { echo "needs root (netlab)" >&2; exit 2; }

for devices in 50 200 400; do
  export DEVICES=$devices
  # netlab gives the lab one device address; the simulated devices get
  # addresses of their own in 10.77.16.0/20 on the lab's LAN side.
  bash "$netlab" run -n 1 -- bash -c '
    set -euo pipefail
    dev=$(ip -n "$NETLAB_LAN_NS" -o link show type veth | awk -F": " "{print \$2}" | cut -d@ -f1)
    # The addresses the simulator gives its devices: consecutive from 10.77.16.2.
    for ((i = 0; i < DEVICES; i++)); do
      n=$((16 * 256 + 2 + i))
      ip -n "$NETLAB_LAN_NS" addr add "10.77.$((n / 256)).$((n % 256))/20" dev "$dev" noprefixroute
    done
    # run FAULTS... -- BENCH ARGS...: a simulator with those faults, then one search.
    run() {
      local faults=()
      while [[ $1 != -- ]]; do faults+=(--fault "$1"); shift; done
      shift
      ip netns exec "$NETLAB_LAN_NS" "$SIM" --devices "$DEVICES" --first-address 10.77.16.2 --mask 255.255.240.0 \
        --no-stdin "${faults[@]}" >/dev/null &
      local sim=$!
      sleep 2
      "$BENCH" "$DEVICES" "$WAIT_MS" "$@" || true
      kill $sim
      wait $sim || true
    }
    run -- 
    run -- details
    silent=()
    for ((i = 2; i <= DEVICES; i += 2)); do silent+=("snmp dev$i silent on"); done
    echo "      (every second device silent on SNMP)"
    run "${silent[@]}" -- details
  '
done
