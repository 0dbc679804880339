/*
 * Copies one device's SNMP details into its listed record. Port texts fill slots from port 1 up to
 * the shorter of the update's list and the six slots, whatever port_count says.
 */
#include "devices/detail_update.h"

namespace devices {

void ApplyDetails(const DetailUpdate& update, DeviceRecord& record) {
  record.firmware = update.firmware;
  record.location = update.location;
  for (size_t i = 0; i < update.ports.size() && i < record.ports.size(); ++i) {
    record.ports[i].printer_id = update.ports[i].printer_id;
    record.ports[i].second_text = update.ports[i].port_text;
  }
}

}  // namespace devices
