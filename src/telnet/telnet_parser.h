#pragma once
// Separates data from telnet commands in a telnet byte stream, and escapes
// data for one. A pure byte filter: it does no I/O and keeps its state across
// calls, so a command split over several receives is put together again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace telnet {

// Appends data to `out` with every IAC (0xFF) sent twice.
void AppendEscaped(const uint8_t* data, size_t count, std::vector<uint8_t>& out);

class Sink {
 public:
  virtual ~Sink() = default;
  // Data bytes, IAC IAC already made one 0xFF.
  virtual void Data(const uint8_t* data, size_t count) = 0;
  // A whole command, IAC included. Inside a subnegotiation (IAC SB ... IAC SE)
  // an IAC IAC is stored as one 0xFF.
  virtual void Command(const uint8_t* command, size_t count) = 0;
};

class Parser {
 public:
  // A command that grows to `command_limit` bytes (at most kMaxCommandLimit)
  // is not one: it is handed on as data.
  static constexpr size_t kDefaultCommandLimit = 32;
  static constexpr size_t kMaxCommandLimit = 64;

  enum class State { Data, AfterIac, Option, Subneg, SubnegIac };

  explicit Parser(size_t command_limit = kDefaultCommandLimit);

  void Reset();
  void Feed(const uint8_t* data, size_t count, Sink& sink);
  State state() const { return state_; }

 private:
  // Returns how many bytes of data[0..count) it consumed (at least one).
  size_t FeedData(const uint8_t* data, size_t count, Sink& sink);
  void FeedCommandByte(uint8_t byte, Sink& sink);
  void AfterIac(uint8_t byte, Sink& sink);
  void SubnegIac(uint8_t byte, Sink& sink);
  void Store(uint8_t byte) { buffer_[length_++] = byte; }
  void FlushAsData(size_t count, Sink& sink);
  void Complete(Sink& sink);

  const size_t command_limit_;
  State state_ = State::Data;
  std::array<uint8_t, kMaxCommandLimit> buffer_{};
  size_t length_ = 0;
};

}  // namespace telnet
