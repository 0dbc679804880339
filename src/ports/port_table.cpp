#include "ports/port_table.h"

#include <cstdlib>
#include <thread>

#include "platform/message_target.h"
#include "platform/prompt.h"
#include "ports/port_texts.h"

namespace ports {
namespace {

// Stored definition values.
constexpr char kPortsSection[] = "Ports";
constexpr char kDevHwAddr[] = "DevHwAddr";
constexpr char kDevIpAddr[] = "DevIpAddr";
constexpr char kDevTcpPrt[] = "DevTcpPrt";
constexpr char kComPrtNum[] = "ComPrtNum";
constexpr char kDevPrtNum[] = "DevPrtNum";
constexpr char kPortFlags[] = "PortFlags";

// Reading the serial device map.
constexpr size_t kMaxSerialCommValues = 256;
constexpr size_t kComNumberDigits = 3;
constexpr int kLastHardwareNumber = 254;

}  // namespace

std::string ComName(int n) { return "COM" + std::to_string(n); }

std::string PortSection(int n) { return std::string(kPortsSection) + "\\" + ComName(n); }

PortTable::PortTable(PortTableSetup setup) : setup_(std::move(setup)) {
  ResetDriver();
  MarkHardwarePorts();
}

PortTable::~PortTable() { DeleteAllPorts(); }

void PortTable::ResetDriver() {
  platform::QueueTarget unused;
  auto control = setup_.make_driver ? setup_.make_driver(unused) : nullptr;
  if (!control) {
    platform::CurrentPrompt().Notify(texts::kNoComObject, texts::kErrorCaption,
                                     platform::Icon::Error);
    return;
  }
  control->ResetDriver();
  std::this_thread::sleep_for(setup_.reset_pause);
}

void PortTable::MarkHardwarePorts() {
  size_t seen = 0;
  for (const auto& [value_name, data] : setup_.serial_comm) {
    if (++seen > kMaxSerialCommValues) break;
    if (data.find("COM") == std::string::npos) continue;
    const size_t digit = data.find_first_of("0123456789");
    if (digit == std::string::npos) continue;
    const int n = std::atoi(data.substr(digit, kComNumberDigits).c_str());
    if (n >= kFirstComNumber && n <= kLastHardwareNumber) Entry(n).state = kPortHardware;
  }
}

std::string PortTable::DevicePath(const std::string& name) const {
  return setup_.port_dir.empty() ? std::string() : setup_.port_dir + "/" + name;
}

int PortTable::CreatePort(int n, const std::string& hardware_address, int32_t device_port,
                          const std::string& ip_address, const std::string& tcp_port,
                          uint32_t flags, bool wait) {
  if (!InRange(n) || Entry(n).state != kPortFree) return kPortTableFailed;
  PortEntry& entry = Entry(n);
  const std::string name = ComName(n);
  entry.thread = std::make_unique<PortThread>(PortTarget{ip_address, tcp_port, name, flags},
                                              setup_.make_driver, DevicePath(name));
  if (setup_.log_observer) entry.thread->LogTo(setup_.log_observer);
  entry.thread->Start();
  if (wait) {
    entry.thread->WaitIdle();
    if (!entry.thread->port_exists()) {
      entry.thread.reset();  // nothing refers to a thread whose port was not made
      return kPortTableFailed;
    }
  }
  entry.hardware_address = hardware_address;
  entry.flags = flags;
  entry.name = name;
  entry.state = kPortVirtual;
  entry.tcp_port = tcp_port;
  entry.device_port = device_port;
  entry.ip_address = ip_address;
  return 0;
}

int PortTable::DeletePort(int n) {
  if (!InRange(n) || Entry(n).state != kPortVirtual) return 0;
  PortEntry& entry = Entry(n);
  if (entry.thread) {
    // A thread whose driver port was never made (a create that did not wait)
    // has nothing to delete; the entry is freed all the same.
    entry.thread->WaitIdle();
    if (entry.thread->port_exists()) entry.thread->DeletePort();
    if (entry.thread->port_exists()) return kPortTableFailed;
  }
  entry = PortEntry{};
  return 0;
}

void PortTable::DeleteAllPorts() {
  for (int n = kFirstComNumber; n <= kLastComNumber; ++n) DeletePort(n);
}

int PortTable::FindPort(const std::string& hardware_address, int32_t device_port) const {
  for (int n = kFirstComNumber; n <= kLastComNumber; ++n) {
    const PortEntry& entry = Entry(n);
    if (entry.hardware_address == hardware_address && entry.device_port == device_port &&
        entry.thread && entry.thread->port_exists())
      return n;
  }
  return -1;
}

int PortTable::GetDefinition(int n, VirtualPortDef& definition) const {
  if (!InRange(n) || Entry(n).state != kPortVirtual) return kPortTableFailed;
  const PortEntry& entry = Entry(n);
  definition = {entry.name,     entry.hardware_address, entry.ip_address,
                entry.tcp_port, entry.device_port,      entry.flags};
  return 0;
}

int32_t PortTable::GetState(int n) const { return InRange(n) ? Entry(n).state : kPortOutOfRange; }

PortStatus* PortTable::Status(int n) {
  if (!InRange(n) || !Entry(n).thread || !Entry(n).thread->port_exists()) return nullptr;
  return &Entry(n).thread->status();
}

void PortTable::SaveDefinition(int n) {
  if (!setup_.profile || !InRange(n) || Entry(n).state != kPortVirtual) return;
  const PortEntry& entry = Entry(n);
  platform::Profile& profile = *setup_.profile;
  const std::string section = PortSection(n);
  profile.WriteProfileString(section, kDevHwAddr, entry.hardware_address);
  profile.WriteProfileString(section, kDevIpAddr, entry.ip_address);
  profile.WriteProfileString(section, kDevTcpPrt, entry.tcp_port);
  profile.WriteProfileInt(section, kComPrtNum, static_cast<uint32_t>(n));
  profile.WriteProfileInt(section, kDevPrtNum, static_cast<uint32_t>(entry.device_port));
  profile.WriteProfileInt(section, kPortFlags, entry.flags);
}

bool PortTable::LoadDefinition(int n, VirtualPortDef& definition) {
  if (!setup_.profile) return false;
  platform::Profile& profile = *setup_.profile;
  const std::string section = PortSection(n);
  definition = VirtualPortDef{};
  definition.name = ComName(n);
  // The required values, in order; the first one missing makes the definition invalid.
  for (auto [entry, field] : {std::pair{kDevHwAddr, &definition.hardware_address},
                              std::pair{kDevIpAddr, &definition.ip_address},
                              std::pair{kDevTcpPrt, &definition.tcp_port}}) {
    *field = profile.GetProfileString(section, entry);
    if (field->empty()) {
      if (profile.SectionExists(section)) profile.DeleteProfileKey(section);
      return false;
    }
  }
  definition.device_port = static_cast<int32_t>(profile.GetProfileInt(section, kDevPrtNum, 0));
  definition.flags = profile.GetProfileInt(section, kPortFlags, 0);
  return true;
}

void PortTable::RemoveDefinition(int n) {
  if (setup_.profile) setup_.profile->DeleteProfileKey(PortSection(n));
}

void PortTable::RestoreAll() {
  for (int n = kFirstComNumber; n <= kLastComNumber; ++n) {
    VirtualPortDef definition;
    if (LoadDefinition(n, definition)) {
      CreatePort(n, definition.hardware_address, definition.device_port, definition.ip_address,
                 definition.tcp_port, definition.flags, true);
    }
  }
}

}  // namespace ports
