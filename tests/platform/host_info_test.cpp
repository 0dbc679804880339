#include "platform/host_info.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

// The loopback interface is up on every machine that runs the tests: its
// address comes in host byte order and marked as loopback.
TEST(HostInfo, InterfaceAddressesIncludeLoopback) {
  const std::vector<InterfaceAddress> addresses = UpInterfaceIpv4Addresses();
  EXPECT_TRUE(std::any_of(addresses.begin(), addresses.end(),
                          [](const InterfaceAddress& a) { return a.address == 0x7F000001 && a.loopback; }));
}

}  // namespace
}  // namespace platform
