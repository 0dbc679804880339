#pragma once
// The records of one search in the order they arrived; a record's index is its
// position and stays valid until Clear (a new search). A record that has a
// reply is never added twice: a second record with the same hardware address
// is dropped.

#include <memory>
#include <string>
#include <vector>

#include "devices/device_record.h"

namespace devices {

class DeviceTable {
 public:
  size_t Count() const { return records_.size(); }
  // nullptr when `index` is out of range.
  DeviceRecord* At(size_t index) const { return index < records_.size() ? records_[index].get() : nullptr; }
  // The new index, or -1 when a record with a reply already has that
  // hardware address (the record is then freed).
  long Add(std::unique_ptr<DeviceRecord> record);
  // The index of the record with a reply that has `hw_address`; -1 when none.
  long Find(const std::string& hw_address) const;
  void Clear() { records_.clear(); }

 private:
  std::vector<std::unique_ptr<DeviceRecord>> records_;
};

}  // namespace devices
