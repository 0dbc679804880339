/*
 * Implements the device record's column lookup, status report and setters, and the test for
 * addresses that mark an unconfigured device. ValueFor maps each list column to a field. Port
 * columns read the requested port only when it lies within both port_count and the six slots.
 */
#include "devices/device_record.h"

namespace devices {
namespace {

constexpr const char* kUnconfiguredAddresses[] = {"198.102.102.254", "192.0.0.192", "0.0.0.0"};
constexpr uint8_t kFirstUnknownLayout = 4;
constexpr char kUnknownFormat[] = "Unknown Format";

}  // namespace

bool IsUnconfiguredAddress(const std::string& ip) {
  for (const char* a : kUnconfiguredAddresses)
    if (ip == a) return true;
  return false;
}

std::string DeviceRecord::ValueFor(views::ColumnId column, std::optional<int> port) const {
  using namespace views;
  // A port outside port_count or the slots counts as no port, so the port columns come back empty.
  const bool port_ok = port && *port >= 0 && *port < port_count && *port < kMaxPorts;
  const DevicePort* p = port_ok ? &ports[*port] : nullptr;
  switch (column) {
    case kColSystemName: return system_name;
    case kColIpAddress: return ip_address;
    case kColHwAddress: return hw_address;
    case kColSerialNumber: return serial;
    case kColSubnetMask: return subnet_mask;
    case kColDefaultGateway: return gateway;
    case kColProductType: return product_type;
    case kColProductNumber: return product_number;
    case kColDatecode: return datecode;
    case kColStatus:
      if (!status_override.empty()) return status_override;
      // Level ignores its argument, so every port shows the device's level. Before any reply the
      // cell stays empty unless an override is set.
      return has_reply ? LevelText(Level(p ? *port + 1 : 0)) : std::string();
    case kColPortName: return p ? p->name : std::string();
    case kColPortStatus: return p ? p->status : std::string();
    case kColPrinterId: return p ? p->printer_id : std::string();
    case kColVirtualPort: return p ? p->virtual_port : std::string();
    case kColPortNumber: return p ? std::to_string(*port + 1) : std::string();
    case kColSsid: case kColWirelessMode: case kColCurrentSsid: case kColSecurity:
    case kColSignalPercentage: case kColSignalDescription: case kColDataRate:
      // Relies on the seven wireless columns running consecutively from kColSsid, one per array
      // entry.
      return wireless[column - kColSsid];
    case kColLocation: return location;
    case kColFirmwareVersion: return firmware;
    default: return {};  // columns of other discovery protocols
  }
}

StatusLevel DeviceRecord::Level(int) const { return LevelOf(status_flags, masks_); }

// Rebuilding from the kept masks clears every field and the current port, while the masks survive.
void DeviceRecord::Reset() {
  *this = DeviceRecord(masks_);
}

std::string DeviceRecord::StatusReport(int port) const {
  // Only layouts 1 to 3 produce port lines; 0 or 4 and up give "Unknown Format".
  if (layout == 0 || layout >= kFirstUnknownLayout) return kUnknownFormat;
  std::string text;
  if (port >= 0 && port < port_count && port < kMaxPorts) {
    text = "Printer: " + ports[port].status + "\n";
  } else {
    for (int i = 0; i < port_count && i < kMaxPorts; ++i)
      text += "Printer " + std::to_string(i + 1) + ": " + ports[i].status + "\n";
  }
  return text + "General Status: " + general_status;
}

bool DeviceRecord::CommunityMatches(const std::string& text, bool write) const {
  return text == (write ? write_community : read_community);
}

void DeviceRecord::SetVirtualPort(int port, const std::string& text) {
  if (port < 0 || port >= kMaxPorts) return;
  ports[port].virtual_port = text.substr(0, kVirtualPortMax);
}

}  // namespace devices
