// libFuzzer target: any text as a search-list entry and as an address-file line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "discovery/search_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto entry = discovery::ParseSearchEntry(text)) {
    using Kind = discovery::SearchEntry::Kind;
    if (entry->kind == Kind::Multicast && entry->ttl == 0) std::abort();
    if (entry->kind == Kind::File && entry->text.empty()) std::abort();
    if (entry->kind == Kind::Subnet && (entry->address & 0xFF) != 0) std::abort();
  }
  (void)discovery::AddressOfLine(text);
  return 0;
}
