#pragma once
// The virtual serial port driver: one object makes one virtual serial port and
// reports what programs do with it. The port logic is written against this
// interface so it builds and is tested without a particular back end; the Linux
// back end is platform::PtyPort.
//
// Events are delivered on the thread that owns the port (the port thread), one at
// a time: a back end that notices something on a thread of its own queues the
// event and posts kDriverEventMessage to the owner's platform::MessageTarget; the
// owner then calls ProcessEvents(), which hands the queued events to its
// DriverEvents on the owner's thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/message_target.h"

namespace ports {

// Posted to the owner's message target when driver events wait for ProcessEvents().
inline constexpr uint32_t kDriverEventMessage = platform::kWmUser + 0x40;

struct LineControl {
  uint8_t stop_bits = 0;    // 0, 1, 2 = 1, 1.5, 2 stop bits
  uint8_t parity = 0;       // 0..4 = none, odd, even, mark, space
  uint8_t word_length = 8;  // data bits
  bool operator==(const LineControl&) const = default;
};

// The Windows serial driver's SERIAL_HANDFLOW fields.
struct FlowControl {
  uint32_t handshake = 0;
  uint32_t flow_replace = 0;
  int32_t xon_limit = 0;
  int32_t xoff_limit = 0;
  bool operator==(const FlowControl&) const = default;
};

// Masks of the handshake and flow-replace fields for the three flow-control
// modes a pseudo-terminal can express.
inline constexpr uint32_t kHandshakeDtrControl = 0x01;
inline constexpr uint32_t kHandshakeCtsHandshake = 0x08;
inline constexpr uint32_t kReplaceAutoTransmit = 0x01;
inline constexpr uint32_t kReplaceAutoReceive = 0x02;
inline constexpr uint32_t kReplaceRtsControl = 0x40;
inline constexpr uint32_t kReplaceRtsHandshake = 0x80;

// The Windows serial driver's SERIAL_CHARS.
struct SpecialChars {
  uint8_t eof_char = 0, error_char = 0, break_char = 0, event_char = 0, xon_char = 0x11,
          xoff_char = 0x13;
  bool operator==(const SpecialChars&) const = default;
};

// The Windows serial driver's SERIAL_TIMEOUTS.
struct Timeouts {
  uint32_t read_interval = 0, read_total_multiplier = 0, read_total_constant = 0,
           write_total_multiplier = 0, write_total_constant = 0;
  bool operator==(const Timeouts&) const = default;
};

// The line settings a program has given the port, as a whole.
struct LineState {
  int32_t baud = 0;
  LineControl line;
  FlowControl flow;
  SpecialChars chars;
  bool restart_any = false;  // any received character ends a stop (IXANY)
};

class DriverEvents {
 public:
  virtual ~DriverEvents() = default;
  virtual void DataWritten(int32_t count) = 0;
  virtual void DtrChanged(bool on) = 0;
  virtual void RtsChanged(bool on) = 0;
  virtual void RingRaised() = 0;
  virtual void OpenChanged(bool opened) = 0;
  virtual void TimeoutsChanged(const Timeouts& timeouts) = 0;
  virtual void LineControlChanged(const LineControl& line) = 0;
  virtual void FlowControlChanged(const FlowControl& flow) = 0;
  virtual void SpecialCharsChanged(const SpecialChars& chars) = 0;
  virtual void BaudRateChanged(int32_t baud) = 0;
  virtual void DcbProcessed(uint32_t& value) = 0;
};

class DriverControl {
 public:
  virtual ~DriverControl() = default;
  // True: the port exists (e.g. "COM7") and raises events from now on.
  virtual bool CreatePort(const std::string& port_name) = 0;
  // True: the port is gone; false: it stays.
  virtual bool DeletePort() = 0;
  // Hands bytes to the program that has the port open; returns how many were accepted.
  virtual int32_t WriteData(const uint8_t* data, int32_t count) = 0;
  // Copies out at most `count` bytes the program wrote; returns how many.
  virtual int32_t ReadData(uint8_t* buffer, int32_t count) = 0;
  virtual bool PortClosedAck() = 0;
  // Removes what earlier runs left behind.
  virtual bool ResetDriver() = 0;
  virtual void EventsEnabled(bool enabled) = 0;
  virtual bool SetStrictBaudrate(bool strict) = 0;
  // Delivers the queued events to `events` on the calling thread.
  virtual void ProcessEvents(DriverEvents& events) = 0;
  // True while a program has the port open, as far as the events delivered so
  // far tell. Lets an owner that ignored OpenChanged for a while (because it
  // opened the port itself) learn that another program opened it meanwhile.
  virtual bool IsPortOpen() { return false; }
  // The settings in force now; nullopt when the back end cannot tell.
  virtual std::optional<LineState> CurrentLine() { return std::nullopt; }
  // While paused the program's output is not taken from it, so its writes
  // wait as under flow control (the device sent its stop character).
  virtual void PauseOutput(bool paused) { (void)paused; }
  // Drops what the program wrote and nobody took yet.
  virtual void DiscardWritten() {}
  // Why the last CreatePort failed, in the system's words ("Too many open
  // files"); empty when unknown.
  virtual std::string CreateFailure() const { return {}; }
};

}  // namespace ports
