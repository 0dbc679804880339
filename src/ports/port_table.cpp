/*
 * Keeps one entry per COM number, with a PortThread for each virtual port. Construction resets the
 * driver once and marks the hardware port numbers from the serial device map. CreatePort starts a
 * thread for a free number and, when asked to wait, blocks until the thread has made or refused
 * the driver port. DeletePort waits for the thread to be idle, asks it to delete the port, and
 * frees the entry only once the port is gone. Stored definitions go through port_store with the
 * setup's profile. RestoreAll recreates each valid one, and destruction deletes every port.
 */
#include "ports/port_table.h"

#include <cstdlib>
#include <thread>

#include "platform/message_target.h"
#include "platform/prompt.h"
#include "ports/port_texts.h"

namespace ports {
namespace {

// Reading the serial device map.
constexpr size_t kMaxSerialCommValues = 256;
// At most three digits are read after the first digit, so "COM12" gives 12; atoi stops at the
// first non-digit, so "COM5x" gives 5.
constexpr size_t kComNumberDigits = 3;
constexpr int kLastHardwareNumber = 254;

}  // namespace

std::vector<int> HardwareComNumbers(const SerialCommMap& serial_comm) {
  std::vector<int> numbers;
  size_t seen = 0;
  for (const auto& [value_name, data] : serial_comm) {
    // Only the first 256 values of the map are looked at.
    if (++seen > kMaxSerialCommValues) break;
    if (data.find("COM") == std::string::npos) continue;
    const size_t digit = data.find_first_of("0123456789");
    if (digit == std::string::npos) continue;
    const int n = std::atoi(data.substr(digit, kComNumberDigits).c_str());
    // "COM0" and numbers above 254 are dropped; 255 is never marked as hardware.
    if (n >= kFirstComNumber && n <= kLastHardwareNumber) numbers.push_back(n);
  }
  return numbers;
}

PortTable::PortTable(PortTableSetup setup) : setup_(std::move(setup)) {
  // If the driver cannot be reached, the reset is skipped after the error notice, but the hardware
  // ports are still marked.
  ResetDriver();
  MarkHardwarePorts();
}

PortTable::~PortTable() { DeleteAllPorts(); }

void PortTable::ResetDriver() {
  // A throwaway target: this control is used only for the reset, and it gets no event loop.
  platform::QueueTarget unused;
  auto control = setup_.make_driver ? setup_.make_driver(unused, nullptr) : nullptr;
  if (!control) {
    platform::CurrentPrompt().Notify(texts::kNoComObject, texts::kErrorCaption,
                                     platform::Icon::Error);
    return;
  }
  control->ResetDriver();
  // The constructor blocks here for reset_pause, 500 ms by default.
  std::this_thread::sleep_for(setup_.reset_pause);
}

void PortTable::MarkHardwarePorts() {
  for (int n : HardwareComNumbers(setup_.serial_comm)) Entry(n).state = kPortHardware;
}

std::string PortTable::DevicePath(const std::string& name) const {
  // An empty path tells the session to skip the initial line settings.
  return setup_.port_dir.empty() ? std::string() : setup_.port_dir + "/" + name;
}

int PortTable::CreatePort(int n, const std::string& hardware_address, int32_t device_port,
                          const std::string& ip_address, const std::string& tcp_port,
                          uint32_t flags, bool wait) {
  // A hardware-marked number, or one already virtual, is refused.
  if (!InRange(n) || Entry(n).state != kPortFree) return kPortTableFailed;
  PortEntry& entry = Entry(n);
  const std::string name = ComName(n);
  entry.thread = std::make_unique<PortThread>(PortTarget{ip_address, tcp_port, name, flags},
                                              setup_.make_driver, DevicePath(name));
  if (setup_.log_observer) {
    // The observer is set before Start, as LogTo requires, and each line is tagged with this
    // port's name.
    entry.thread->LogTo([observer = setup_.log_observer, name](const std::string& line) {
      observer(name, line);
    });
  }
  entry.thread->Start();
  // Without wait, the entry is filled and 0 returned even if the driver later refuses. port_exists
  // then stays false, and FindPort and Status ignore the entry.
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
  // Out of range, free and hardware numbers count as nothing to delete and return 0.
  if (!InRange(n) || Entry(n).state != kPortVirtual) return 0;
  PortEntry& entry = Entry(n);
  if (entry.thread) {
    // A thread whose driver port was never made (a create that did not wait)
    // has nothing to delete; the entry is freed all the same.
    entry.thread->WaitIdle();
    if (entry.thread->port_exists()) entry.thread->DeletePort();
    // A refused delete keeps the entry virtual with its thread, and reports failure.
    if (entry.thread->port_exists()) return kPortTableFailed;
  }
  // Replacing the entry destroys the PortThread, whose destructor stops and joins the thread.
  entry = PortEntry{};
  return 0;
}

void PortTable::DeleteAllPorts() {
  // Results are ignored: a refused delete leaves its entry, and its thread is stopped when the
  // entry is destroyed.
  for (int n = kFirstComNumber; n <= kLastComNumber; ++n) DeletePort(n);
}

int PortTable::FindPort(const std::string& hardware_address, int32_t device_port) const {
  for (int n = kFirstComNumber; n <= kLastComNumber; ++n) {
    const PortEntry& entry = Entry(n);
    // Free entries have no thread, so an empty hardware address never matches them.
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

// Out of range gives 5; otherwise the entry's state: 0 virtual, 9 hardware, 255 free.
int32_t PortTable::GetState(int n) const { return InRange(n) ? Entry(n).state : kPortOutOfRange; }

PortStatus* PortTable::Status(int n) {
  // Also null while a create that did not wait has not yet made the port.
  if (!InRange(n) || !Entry(n).thread || !Entry(n).thread->port_exists()) return nullptr;
  return &Entry(n).thread->status();
}

void PortTable::SaveDefinition(int n) {
  VirtualPortDef definition;
  // Nothing is written without a profile or a virtual port at n; the write's result is ignored.
  if (setup_.profile && GetDefinition(n, definition) == 0)
    WriteDefinition(*setup_.profile, n, definition);
}

bool PortTable::LoadDefinition(int n, VirtualPortDef& definition) {
  if (!setup_.profile) return false;
  auto stored = ports::LoadDefinition(*setup_.profile, n);
  if (!stored) return false;
  definition = std::move(*stored);
  return true;
}

void PortTable::RemoveDefinition(int n) {
  if (setup_.profile) DeleteDefinition(*setup_.profile, n);
}

void PortTable::RestoreAll() {
  for (int n = kFirstComNumber; n <= kLastComNumber; ++n) {
    VirtualPortDef definition;
    // Invalid definitions were already deleted by LoadDefinition. Each create waits, so ports come
    // up one after another. Numbers marked hardware, and ports the driver refuses, are skipped
    // without an error here.
    if (LoadDefinition(n, definition)) {
      CreatePort(n, definition.hardware_address, definition.device_port, definition.ip_address,
                 definition.tcp_port, definition.flags, true);
    }
  }
}

}  // namespace ports
