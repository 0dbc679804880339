#include "snmpmgr/network_context.h"

#include "platform/host_info.h"
#include "platform/ipv4_text.h"
#include "platform/socket.h"
#include "res/string_ids.h"
#include "snmp/winsnmp.h"

namespace snmpmgr {
namespace {

constexpr size_t kMaxHostName = 50;
constexpr char kSocketsText[] = "POSIX sockets";

// True when a socket of this kind can be made (the protocol is available).
bool CanOpen(platform::SocketType type) { return platform::Socket().Open(type) == 0; }

}  // namespace

std::string HostAddressFromInterfaces() {
  std::string loopback;
  for (const platform::InterfaceAddress& a : platform::UpInterfaceIpv4Addresses()) {
    if (!a.loopback) return platform::FormatIpv4(a.address);
    loopback = platform::FormatIpv4(a.address);
  }
  return loopback;
}

uint32_t NetworkContext::Startup(const StartupErrorSink& report) {
  system_text_ = platform::SystemDescription();
  flags_ = kFlagSerial;
  if (CanOpen(platform::SocketType::kUdp)) flags_ |= kFlagUdp;
  if (CanOpen(platform::SocketType::kTcp)) flags_ |= kFlagTcp;
  if (!(flags_ & (kFlagUdp | kFlagTcp))) {
    report(res::kIdsWinsockCannotBeInitialized, false);
    return kStartSocketsFailed;
  }
  if (flags_ & kFlagUdp) {
    // A name that would not fit the buffer of kMaxHostName is not shown at all.
    if (std::string name = platform::HostName(); name.size() < kMaxHostName) host_name_ = std::move(name);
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
