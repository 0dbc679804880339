/*
 * Keeps records in arrival order, an index being a position; Add refuses an address a replied
 * record already holds.
 */
#include "devices/device_table.h"

namespace devices {

long DeviceTable::Add(std::unique_ptr<DeviceRecord> record) {
  if (!record) return -1;
  // An empty address skips the check; returning here frees the refused record.
  if (!record->hw_address.empty() && Find(record->hw_address) >= 0) return -1;
  records_.push_back(std::move(record));
  return static_cast<long>(records_.size() - 1);
}

long DeviceTable::Find(const std::string& hw_address) const {
  for (size_t i = 0; i < records_.size(); ++i)
    if (records_[i]->has_reply && records_[i]->hw_address == hw_address) return static_cast<long>(i);
  return -1;
}

}  // namespace devices
