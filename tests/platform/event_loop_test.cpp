/*
 * Tests EventLoop. Work posted from another thread runs in posting order on the thread that calls
 * Run, and Stop ends Run even when called first. Fd watches and timers fire on that same thread.
 */
#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(EventLoop, RunsPostedWorkInOrderAndStopsFromAnotherThread) {
  EventLoop loop;
  std::vector<int> seen;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) loop.Post([&seen, i] { seen.push_back(i); });
    loop.Post([&] { loop.Stop(); });
  });
  // Run blocks this thread until the last posted task calls Stop, so seen is touched by one thread
  // only.
  loop.Run();
  poster.join();
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], i);

  // A stop asked for before Run is not lost.
  loop.Stop();
  loop.Run();
}

TEST(EventLoop, HandlersTimersAndUnwatchInsideAHandler) {
  EventLoop loop;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int reads = 0;
  ASSERT_TRUE(loop.Watch(fds[0], kEventIn, [&](uint32_t events) {
    EXPECT_TRUE(events & kEventIn);
    ++reads;
    // Unwatching inside the handler keeps reads at 1, although the byte is never read and the pipe
    // stays readable.
    loop.Unwatch(fds[0]);
  }));
  // A 0 ms timer cancelled before Run must never fire, or its FAIL fails the test.
  const uint64_t cancelled = loop.After(std::chrono::milliseconds(0), [] { FAIL(); });
  loop.Cancel(cancelled);
  loop.After(std::chrono::milliseconds(1), [&] { ASSERT_EQ(write(fds[1], "x", 1), 1); });
  loop.After(std::chrono::milliseconds(30), [&] { loop.Stop(); });
  loop.Run();
  EXPECT_EQ(reads, 1);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace platform
