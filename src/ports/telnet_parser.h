#pragma once
// Separates data from telnet commands in the bytes a COM port control server
// sends. A pure byte filter: it does no I/O and keeps its state across calls,
// so a command split over several receives is put together again.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ports {

class TelnetSink {
 public:
  virtual ~TelnetSink() = default;
  // Bytes meant for the program that has the port open.
  virtual void Data(const uint8_t* data, size_t count) = 0;
  // A whole command from the server, IAC included.
  virtual void Command(const uint8_t* command, size_t count) = 0;
};

class TelnetParser {
 public:
  // A command that grows to this size is not one: it is handed on as data.
  static constexpr size_t kCommandBufferSize = 32;

  enum class State { Data, AfterIac, Option, Subneg, SubnegIac };

  void Reset();
  void Feed(const uint8_t* data, size_t count, TelnetSink& sink);
  State state() const { return state_; }

 private:
  // Returns how many bytes of data[0..count) it consumed (at least one).
  size_t FeedData(const uint8_t* data, size_t count, TelnetSink& sink);
  void FeedCommandByte(uint8_t byte, TelnetSink& sink);
  void AfterIac(uint8_t byte, TelnetSink& sink);
  void SubnegIac(uint8_t byte, TelnetSink& sink);
  void Store(uint8_t byte) { buffer_[length_++] = byte; }
  void FlushAsData(size_t count, TelnetSink& sink);
  void Complete(TelnetSink& sink);

  State state_ = State::Data;
  std::array<uint8_t, kCommandBufferSize> buffer_{};
  size_t length_ = 0;
};

}  // namespace ports
