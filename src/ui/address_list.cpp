/*
 * Builds the address file text, one address per line, and writes it to disk through a durable
 * replace.
 */
#include "ui/address_list.h"

#include <set>

#include "platform/file_util.h"

namespace ui {
namespace {

constexpr mode_t kListFileMode = 0644;
// Addresses that stand for a device without one of its own.
const char* const kSkipped[] = {"198.102.102.254", "192.0.0.192", "0.0.0.0"};

}  // namespace

std::string AddressListText(const std::vector<std::string>& addresses) {
  // Seeding the set with the skipped addresses makes them count as already written, so they are
  // dropped along with repeats and empty entries.
  std::set<std::string> written(std::begin(kSkipped), std::end(kSkipped));
  std::string text;
  for (const std::string& address : addresses) {
    if (address.empty() || !written.insert(address).second) continue;
    text += address + "\n";
  }
  return text;
}

bool SaveAddressList(const std::string& path, const std::vector<std::string>& addresses) {
  return platform::ReplaceFileDurably(path, AddressListText(addresses), kListFileMode);
}

}  // namespace ui
