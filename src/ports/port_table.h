#pragma once
// The table of the process's virtual ports: one entry per COM number 1-255,
// the numbers of the machine's hardware ports marked, and the stored
// definitions of the ports that come back at every start (Ports\COM<n>).
// Used from one thread (the main thread).

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile.h"
#include "ports/port_log.h"
#include "ports/port_store.h"
#include "ports/port_thread.h"

namespace ports {

enum PortState : int32_t {
  kPortVirtual = 0,
  kPortOutOfRange = 5,
  kPortHardware = 9,
  kPortFree = 255,
};

// Result of a failed table operation.
inline constexpr int kPortTableFailed = 255;
inline constexpr int kFirstComNumber = 1;
inline constexpr int kLastComNumber = 255;

struct PortEntry {
  PortState state = kPortFree;
  std::string name;
  std::string hardware_address;
  int32_t device_port = 0;
  std::unique_ptr<PortThread> thread;
  uint32_t flags = 0;
  std::string tcp_port;
  std::string ip_address;
};

// The device map of the machine's serial ports: (value name, data "COMn").
using SerialCommMap = std::vector<std::pair<std::string, std::string>>;

struct PortTableSetup {
  DriverFactory make_driver;  // one driver control per port
  std::string port_dir;       // where port links live; empty: no initial line settings
  platform::Profile* profile = nullptr;  // the stored definitions; null: none
  SerialCommMap serial_comm;
  std::chrono::milliseconds reset_pause{500};  // lets the driver settle after its reset
  // When set, every port's log is on and each line comes here with the port's name.
  std::function<void(const std::string& name, const std::string& line)> log_observer;
};

class PortTable {
 public:
  explicit PortTable(PortTableSetup setup);
  virtual ~PortTable();
  PortTable(const PortTable&) = delete;
  PortTable& operator=(const PortTable&) = delete;

  int CreatePort(int n, const std::string& hardware_address, int32_t device_port,
                 const std::string& ip_address, const std::string& tcp_port, uint32_t flags,
                 bool wait);
  int DeletePort(int n);
  void DeleteAllPorts();
  int FindPort(const std::string& hardware_address, int32_t device_port) const;
  int GetDefinition(int n, VirtualPortDef& definition) const;
  int32_t GetState(int n) const;
  // The port's status for its status window; null when no port exists.
  PortStatus* Status(int n);

  void SaveDefinition(int n);
  bool LoadDefinition(int n, VirtualPortDef& definition);
  void RemoveDefinition(int n);
  void RestoreAll();

 private:
  static bool InRange(int n) { return n >= kFirstComNumber && n <= kLastComNumber; }
  PortEntry& Entry(int n) { return entries_[static_cast<size_t>(n - 1)]; }
  const PortEntry& Entry(int n) const { return entries_[static_cast<size_t>(n - 1)]; }
  void ResetDriver();
  void MarkHardwarePorts();
  std::string DevicePath(const std::string& name) const;

  PortTableSetup setup_;
  std::array<PortEntry, kLastComNumber> entries_;
};

// The COM numbers of the hardware ports in a device map (1-254).
std::vector<int> HardwareComNumbers(const SerialCommMap& serial_comm);

}  // namespace ports
