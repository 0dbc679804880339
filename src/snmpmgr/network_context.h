#pragma once
// The process-wide network context: which protocols the machine offers (the
// flags the views, Options and commands read), the host's name and IPv4
// address, the system description, and the SNMP library's start-up and
// clean-up. Started by the application's start-up, shut down at its exit.

#include <cstdint>
#include <functional>
#include <string>

namespace snmpmgr {

enum NetworkFlag : uint32_t {
  kFlagUdp = 0x0001,
  kFlagTcp = 0x0002,
  kFlagIpx = 0x0010,
  kFlagSpxStream = 0x0020,
  kFlagSpxPacket = 0x0040,
  kFlagSpx2 = 0x0080,
  kFlagSerial = 0x8000,  // always set
};

// Start-up results other than the flags.
inline constexpr uint32_t kStartSocketsFailed = 1;
inline constexpr uint32_t kStartSnmpFailed = 2;

// How a start-up failure reaches the user: a string id of the message, and
// whether it is a library (SNMP) failure rather than a sockets one.
using StartupErrorSink = std::function<void(uint32_t message_id, bool snmp)>;

class NetworkContext {
 public:
  // The flags, or kStartSocketsFailed / kStartSnmpFailed after telling `report`.
  uint32_t Startup(const StartupErrorSink& report);
  // Cleans the library up (only after a start-up that started it).
  void Shutdown();

  uint32_t flags() const { return flags_; }
  const std::string& system_text() const { return system_text_; }
  const std::string& host_name() const { return host_name_; }
  // The first IPv4 address of an interface that is up, not loopback unless
  // there is no other; "" without one. From the interfaces, never a name
  // lookup, so start-up cannot hang on a resolver.
  const std::string& host_address() const { return host_address_; }
  const std::string& sockets_text() const { return sockets_text_; }

 private:
  uint32_t flags_ = 0;
  std::string system_text_;
  std::string host_name_;
  std::string host_address_;
  std::string sockets_text_;
  bool snmp_started_ = false;
};

// The process-wide context.
NetworkContext& TheNetworkContext();

// The host's IPv4 address as above.
std::string HostAddressFromInterfaces();

}  // namespace snmpmgr
