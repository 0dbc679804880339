#include "platform/baud_pacer.h"

#include <gtest/gtest.h>

namespace {

using platform::BaudPacer;
using namespace std::chrono_literals;

TEST(BaudPacer, AllowsTenBitTimesPerByteAfterAFirstBurst) {
  BaudPacer pacer;
  const auto t0 = BaudPacer::Clock::time_point{} + 1s;
  // 9600 baud: 960 bytes a second, a burst of 100 ms = 96 bytes.
  EXPECT_EQ(pacer.Take(1000, 9600, t0), 96u);
  EXPECT_EQ(pacer.Take(1000, 9600, t0), 0u);
  EXPECT_EQ(pacer.Take(1000, 9600, t0 + 50ms), 48u);
  EXPECT_EQ(pacer.Take(10, 9600, t0 + 100ms), 10u);
  // A long pause earns no more than one burst.
  EXPECT_EQ(pacer.Take(1000, 9600, t0 + 10s), 96u);
}

TEST(BaudPacer, RefundedBytesMaySendLaterAndResetRefills) {
  BaudPacer pacer;
  const auto t0 = BaudPacer::Clock::time_point{} + 1s;
  EXPECT_EQ(pacer.Take(96, 9600, t0), 96u);
  pacer.Refund(40);
  EXPECT_EQ(pacer.Take(1000, 9600, t0), 40u);
  pacer.Reset();
  EXPECT_EQ(pacer.Take(1000, 9600, t0), 96u);
}

TEST(BaudPacer, VerySlowLinesStillSendByteByByte) {
  BaudPacer pacer;
  const auto t0 = BaudPacer::Clock::time_point{} + 1s;
  EXPECT_EQ(pacer.Take(5, 50, t0), 1u);  // 5 bytes a second: a burst holds less than one
  EXPECT_EQ(pacer.Take(5, 50, t0 + 100ms), 0u);
  EXPECT_EQ(pacer.Take(5, 50, t0 + 200ms), 1u);
}

}  // namespace
