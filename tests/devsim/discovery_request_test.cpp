/*
 * Checks the request side of the simulator's codec. ParseRequest turns a datagram into one of two
 * requests. A DiscoverRequest's excluded tails follow a little-endian count in 3-byte groups; an
 * AssignRequest carries a tail and an address. Malformed datagrams give no value, and IsExcluded
 * compares a request's tails with a hardware address's last three bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "discovery_codec.h"

namespace devsim {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(DiscoveryRequest, ParsesDiscoveryWithExclusions) {
  struct Row {
    const char* why;
    Bytes datagram;
    bool ok;
    std::vector<uint32_t> tails;
  };
  // Each tail is three bytes read most significant first, so 12 34 56 gives 0x123456. Count bytes
  // 0, 1 give 256, so 768 tail bytes would be needed where only 3 follow.
  const Row rows[] = {
      {"the plain 6-byte request", {0x2E, 0x2C, 0x3A, 1, 0, 0}, true, {}},
      {"two tails, count little-endian", {0x2E, 0x2C, 0x3A, 1, 2, 0, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}, true,
       {0x123456, 0xABCDEF}},
      {"a count of 256 needs 768 tail bytes", {0x2E, 0x2C, 0x3A, 1, 0, 1, 1, 2, 3}, false, {}},
      {"a count beyond the datagram", {0x2E, 0x2C, 0x3A, 1, 2, 0, 1, 2, 3}, false, {}},
      {"a reply's magic is not a request", {0x3A, 0x2C, 0x2E, 1, 0, 0}, false, {}},
      {"unknown request type", {0x2E, 0x2C, 0x3A, 3, 0, 0}, false, {}},
      {"too short for a count", {0x2E, 0x2C, 0x3A, 1, 0}, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    auto request = ParseRequest(row.datagram);
    ASSERT_EQ(request.has_value(), row.ok);
    // A rejected datagram has no request to inspect.
    if (!row.ok) continue;
    ASSERT_TRUE(std::holds_alternative<DiscoverRequest>(*request));
    EXPECT_EQ(std::get<DiscoverRequest>(*request).excludedTails, row.tails);
  }
}

TEST(DiscoveryRequest, ExclusionMatchesTheLastThreeHardwareBytes) {
  DiscoverRequest request{{0x123456}};
  EXPECT_TRUE(IsExcluded(request, {0xAA, 0xBB, 0xCC, 0x12, 0x34, 0x56}));
  // The same three bytes at the front of the address do not count.
  EXPECT_FALSE(IsExcluded(request, {0x12, 0x34, 0x56, 0x00, 0x00, 0x00}));
}

TEST(DiscoveryRequest, ParsesAddressAssignment) {
  auto request = ParseRequest(Bytes{0x2E, 0x2C, 0x3A, 2, 0x10, 0x00, 0x2A, 10, 77, 0, 99});
  ASSERT_TRUE(request && std::holds_alternative<AssignRequest>(*request));
  EXPECT_EQ(std::get<AssignRequest>(*request).tail, 0x10002Au);
  EXPECT_EQ(std::get<AssignRequest>(*request).address, 0x0A4D0063u);
  // One address byte short gives no request.
  EXPECT_FALSE(ParseRequest(Bytes{0x2E, 0x2C, 0x3A, 2, 0x10, 0x00, 0x2A, 10, 77, 0}));
}

}  // namespace
}  // namespace devsim
