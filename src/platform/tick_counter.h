#pragma once
// A 32-bit millisecond counter from the steady clock that wraps like the
// Windows tick counter (about every 49.7 days). Code that measures elapsed
// time takes the counter as a TickSource so tests can inject a wrapping one.

#include <cstdint>
#include <functional>

namespace platform {

using TickSource = std::function<uint32_t()>;

uint32_t GetTickCount();

// Milliseconds from `start` to `now`, correct across one wrap of the counter.
inline uint32_t TicksSince(uint32_t start, uint32_t now) { return now - start; }

}  // namespace platform
