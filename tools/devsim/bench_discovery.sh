#!/usr/bin/env bash
# Benchmark: how soon 200 simulated devices answer a discovery broadcast.
# Prints, over a number of passes, the time from the request to the first, the
# median and the last reply. The target is every device within 10 ms.
#
#   tools/devsim/bench_discovery.sh [BUILD_DIR] [DEVICES] [PASSES]
#
# Runs in a netlab (needs root); nothing leaves the lab's namespaces.
set -euo pipefail
build=${1:-build}
devices=${2:-200}
passes=${3:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
sim="$root/$build/bin/corvane-devsim"
netlab=${CORVANE_NETLAB:-$root/../shared/tools/netlab}
[[ -x $sim ]] || { echo "no $sim: build the corvane-devsim target first" >&2; exit 2; }
[[ $(id -u) == 0 ]] || { echo "needs root (netlab)" >&2; exit 2; }

export DEVSIM="$sim" DEVICES="$devices" PASSES="$passes"
bash "$netlab" run -n "$devices" -- bash -c '
  set -euo pipefail
  ip netns exec "$NETLAB_LAN_NS" "$DEVSIM" --devices "$DEVICES" --first-address 10.77.0.10 --no-stdin >/dev/null &
  sim=$!
  trap "kill $sim; wait $sim" EXIT
  sleep 1
  /usr/bin/python3 - <<"PY"
import os, socket, statistics, time
devices, passes = int(os.environ["DEVICES"]), int(os.environ["PASSES"])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
request = bytes([0x2E, 0x2C, 0x3A, 1, 0, 0])
lasts = []
for _ in range(passes):
    s.settimeout(0.5)
    start = time.perf_counter()
    s.sendto(request, ("255.255.255.255", 4201))
    times = []
    try:
        while len(times) < devices:
            s.recvfrom(2048)
            times.append((time.perf_counter() - start) * 1000)
    except socket.timeout:
        pass
    lasts.append(times[-1] if times else float("nan"))
    print("replies %3d  first %6.2f ms  median %6.2f ms  last %6.2f ms" %
          (len(times), times[0], statistics.median(times), times[-1]))
    time.sleep(0.1)
print("worst last reply over %d passes: %.2f ms (target 10 ms)" % (passes, max(lasts)))
PY
'
