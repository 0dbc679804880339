#!/usr/bin/env bash
# Operating-system calls live in src/platform only, so that another system's
# build replaces files of that folder alone. Fails, listing the offending
# lines, when a file under src/ outside src/platform includes a system header
# (POSIX, Linux or Windows). Tests and tools may include them.
set -euo pipefail
cd "$(dirname "$0")/../.."

headers='unistd\.h|fcntl\.h|poll\.h|signal\.h|csignal|spawn\.h|dirent\.h|termios\.h|pthread\.h|pwd\.h|grp\.h'
headers+='|ifaddrs\.h|netdb\.h|dlfcn\.h|sched\.h|semaphore\.h|syslog\.h|sys/[^>]*|arpa/[^>]*|netinet/[^>]*'
headers+='|net/[^>]*|linux/[^>]*|asm/[^>]*|windows\.h|winsock2?\.h|ws2tcpip\.h'

offenders=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($headers)>" src --include='*.h' --include='*.cpp' |
  grep -v '^src/platform/' || true)
if [[ -n $offenders ]]; then
  echo "system headers outside src/platform (move the calls into a platform facility):"
  echo "$offenders"
  exit 1
fi
echo "no system headers outside src/platform"
