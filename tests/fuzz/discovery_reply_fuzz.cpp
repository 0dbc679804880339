// libFuzzer target: any datagram through the reply parser. It must stay inside
// the datagram, and a parsed record must hold at most six ports.
#include <cstdint>
#include <cstdlib>

#include "discovery/discovery_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  devices::DeviceRecord record;
  const auto result = discovery::ParseReply(std::span(data, size), record);
  if (result == discovery::ReplyResult::Ok && (record.PortCount() < 0 || record.PortCount() > devices::kMaxPorts))
    std::abort();
  for (int column = 0; column < views::kColumnCount; ++column)
    (void)record.Value(static_cast<views::ColumnId>(column));
  return 0;
}
