#pragma once
// One device server found by discovery: its values by list column, its status
// and up to six serial ports. Created on the discovery worker, handed to the
// user-interface thread (which owns it from then on) and kept in the view's
// DeviceTable.
//
// Each field holds its wire field whole (texts are cut only at their field's
// end on the wire). A value that is empty counts as missing: its cell is
// empty and it sorts as described in device_rows.h.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "devices/device_status.h"
#include "views/column_catalog.h"

namespace devices {

inline constexpr int kMaxPorts = 6;
inline constexpr size_t kVirtualPortMax = 15;

struct DevicePort {
  uint8_t state = 0;
  uint8_t condition = 0;
  std::string name;         // "Port Name"
  std::string status;       // "Port Status", from state and condition
  std::string printer_id;   // "Printer ID", from the detail read
  std::string second_text;  // the detail read's second per-port text (no column)
  std::string virtual_port; // "COM7" when a virtual port is defined for it
};

class DeviceRecord {
 public:
  explicit DeviceRecord(StatusMasks masks = {}) : masks_(masks) {}

  // The text of `column` for the current port (see SelectPort).
  std::string Value(views::ColumnId column) const { return ValueFor(column, current_port_); }
  // The text of `column` as port `port` shows it (nullopt: the device itself).
  // Does not change the current port: sorting and filtering use this.
  std::string ValueFor(views::ColumnId column, std::optional<int> port) const;
  // Makes the port columns and Status show port `port` (nullopt: the device).
  void SelectPort(std::optional<int> port) { current_port_ = port; }
  std::optional<int> current_port() const { return current_port_; }

  // Level of the device (index 0: its flags, which cover all its ports) or
  // of port index - 1 (a port's level is the device's).
  StatusLevel Level(int index = 0) const;
  // Clears every value and sets the flags back to "No Response".
  void Reset();
  // "Printer 1: On-line\n...General Status: None", or one port's report.
  // `port` out of range: all ports.
  std::string StatusReport(int port) const;
  bool CommunityMatches(const std::string& text, bool write) const;
  // Stores at most 15 characters; other port numbers are ignored.
  void SetVirtualPort(int port, const std::string& text);
  int PortCount() const { return port_count; }

  // Values filled by the reply parser and the detail read.
  std::string system_name, ip_address, hw_address, serial, subnet_mask, gateway;
  std::string product_type, product_number, datecode, vendor;
  std::string general_status;  // the reply's text
  std::string location, firmware;
  std::array<std::string, 7> wireless;  // SSID .. Data Rate
  std::string read_community, write_community;
  std::array<DevicePort, kMaxPorts> ports;
  int port_count = 1;
  uint32_t status_flags = kFlagNoResponse;
  std::string status_override;  // "Bad Format" when the reply's layout is unknown
  bool has_reply = false;
  bool configured = false;
  uint8_t layout = 0;
  StatusMasks masks() const { return masks_; }

 private:
  StatusMasks masks_;
  std::optional<int> current_port_;
};

// The addresses of a device that has not been given its own.
bool IsUnconfiguredAddress(const std::string& ip);

}  // namespace devices
