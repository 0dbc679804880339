// Every program these tests start keeps its first search on loopback: the
// program's default first refresh broadcasts to 255.255.255.255.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class LoopbackBroadcast : public ::testing::Environment {
 public:
  void SetUp() override { ::setenv("CORVANE_BROADCAST_ADDRESS", "127.77.255.255", 1); }
};

[[maybe_unused]] ::testing::Environment* const kLoopback =
    ::testing::AddGlobalTestEnvironment(new LoopbackBroadcast);

}  // namespace
