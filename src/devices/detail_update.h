#pragma once
// The details of one device read over SNMP after the device was listed
// (firmware, location and the per-port texts), travelling from the search to
// the list on their own: the list finds the device by hardware address and
// fills its row in place.

#include <string>
#include <vector>

#include "devices/device_record.h"

namespace devices {

struct PortDetails {
  std::string printer_id;  // "Printer ID"
  std::string port_text;   // the second per-port text
};

struct DetailUpdate {
  std::string hw_address;
  std::string firmware, location;
  std::vector<PortDetails> ports;  // from port 1; at most the record's ports are used
};

// Copies the details into `record`.
void ApplyDetails(const DetailUpdate& update, DeviceRecord& record);

}  // namespace devices
