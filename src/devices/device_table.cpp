#include "devices/device_table.h"

namespace devices {

long DeviceTable::Add(std::unique_ptr<DeviceRecord> record) {
  if (!record) return -1;
  if (!record->hw_address.empty()) {
    for (const auto& known : records_)
      if (known->has_reply && known->hw_address == record->hw_address) return -1;
  }
  records_.push_back(std::move(record));
  return static_cast<long>(records_.size() - 1);
}

}  // namespace devices
