/*
 * Reads the host name and a system description from uname, giving empty strings when it fails, and
 * lists the IPv4 addresses of up interfaces from getifaddrs in host byte order with a loopback
 * flag.
 */
#include "platform/host_info.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>

namespace platform {

std::string HostName() {
  utsname name{};
  if (::uname(&name) != 0) return {};
  return name.nodename;
}

std::string SystemDescription() {
  utsname name{};
  if (::uname(&name) != 0) return {};
  return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

std::vector<InterfaceAddress> UpInterfaceIpv4Addresses() {
  std::vector<InterfaceAddress> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    // Entries with no address, or of another family such as IPv6, are skipped.
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
    const in_addr& address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
    addresses.push_back({ntohl(address.s_addr), (a->ifa_flags & IFF_LOOPBACK) != 0});
  }
  ::freeifaddrs(list);
  return addresses;
}

}  // namespace platform
