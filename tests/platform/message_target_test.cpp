/*
 * Tests QueueTarget as a message queue across threads: posts from one thread come out of Take on
 * another in FIFO order. After Close, Post fails, but messages already queued can still be taken.
 */
#include "platform/message_target.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

TEST(QueueTarget, DeliversPostsFromOtherThreadsInOrder) {
  platform::QueueTarget target;
  std::thread poster([&] {
    // A negative lParam shows that signed values survive the round trip.
    for (uint32_t i = 0; i < 100; ++i) target.Post(0x8000 + i, i, -static_cast<intptr_t>(i));
  });
  for (uint32_t i = 0; i < 100; ++i) {
    auto m = target.Take(2s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->message, 0x8000 + i);
    EXPECT_EQ(m->wParam, i);
    EXPECT_EQ(m->lParam, -static_cast<intptr_t>(i));
  }
  poster.join();
  EXPECT_FALSE(target.TryTake());
}

TEST(QueueTarget, ClosedTargetRefusesPostsButDrainsQueue) {
  platform::QueueTarget target;
  target.Post(1);
  target.Close();
  EXPECT_FALSE(target.Post(2));
  ASSERT_TRUE(target.TryTake());
  // Once the queue is drained, a closed target returns nothing after the timeout.
  EXPECT_FALSE(target.Take(10ms));
}
