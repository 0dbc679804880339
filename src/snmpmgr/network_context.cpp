#include "snmpmgr/network_context.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "res/string_ids.h"
#include "snmp/winsnmp.h"

namespace snmpmgr {
namespace {

constexpr size_t kMaxHostName = 50;
constexpr char kSocketsText[] = "POSIX sockets";

// True when a socket of this kind can be made (the protocol is available).
bool CanOpen(int domain, int type, int protocol) {
  const int fd = ::socket(domain, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string SystemText() {
  utsname name{};
  if (::uname(&name) != 0) return {};
  return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

}  // namespace

std::string HostAddressFromInterfaces() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string loopback, other;
  for (const ifaddrs* a = list; a != nullptr && other.empty(); a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    ((a->ifa_flags & IFF_LOOPBACK) ? loopback : other) = text;
  }
  ::freeifaddrs(list);
  return other.empty() ? loopback : other;
}

uint32_t NetworkContext::Startup(const StartupErrorSink& report) {
  system_text_ = SystemText();
  flags_ = kFlagSerial;
  if (CanOpen(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) flags_ |= kFlagUdp;
  if (CanOpen(AF_INET, SOCK_STREAM, IPPROTO_TCP)) flags_ |= kFlagTcp;
  if (!(flags_ & (kFlagUdp | kFlagTcp))) {
    report(res::kIdsWinsockCannotBeInitialized, false);
    return kStartSocketsFailed;
  }
  if (flags_ & kFlagUdp) {
    char name[kMaxHostName + 1] = {};
    if (::gethostname(name, kMaxHostName) == 0) host_name_ = name;
    host_address_ = HostAddressFromInterfaces();
  }
  sockets_text_ = kSocketsText;
  // No IPX: current Linux kernels have no IPX sockets, so its flags stay off.
  smiUINT32 major = 0, minor = 0, level = 0, translate = 0, retransmit = 0;
  if (SnmpStartup(&major, &minor, &level, &translate, &retransmit) == 0) {
    report(res::kIdsCannotInitializeWinsnmp, true);
    return kStartSnmpFailed;
  }
  snmp_started_ = true;
  if (major == 0 || (major == 1 && minor == 0)) {
    report(res::kIdsThisVerisonOfWinsnmpIs, true);
    return kStartSnmpFailed;
  }
  if (SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1) == 0) {
    report(res::kIdsCannotSetTheWinsnmpTranslate, true);
    return kStartSnmpFailed;
  }
  return flags_;
}

void NetworkContext::Shutdown() {
  if (snmp_started_) SnmpCleanup();
  snmp_started_ = false;
}

NetworkContext& TheNetworkContext() {
  static NetworkContext context;
  return context;
}

}  // namespace snmpmgr
