#pragma once
// "Save Current List": the device addresses of the list, one per line, in the
// form a search list's address file reads.

#include <string>
#include <vector>

namespace ui {

// Each address once (exact comparison: 10.0.0.1 is kept after 10.0.0.10), in
// the order given, without the addresses of unconfigured devices.
std::string AddressListText(const std::vector<std::string>& addresses);
// Writes it through a durable replace; false (errno set) on failure.
bool SaveAddressList(const std::string& path, const std::vector<std::string>& addresses);

}  // namespace ui
