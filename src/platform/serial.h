#pragma once
// A serial device opened by path and configured through termios: the stand-in
// for opening a COM port by name with a device control block, time-outs and
// break signalling. Used for the initial line settings of a virtual port and by
// the SNMP serial-link transport.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class Parity : uint8_t { None, Odd, Even, Mark, Space };

struct SerialSettings {
  uint32_t baud = 115200;
  uint8_t data_bits = 8;
  Parity parity = Parity::None;
  uint8_t stop_bits = 1;        // 1 or 2
  bool rts_cts = false;         // hardware flow control (CTS gates output, RTS follows input)
  bool xon_xoff = false;        // software flow control both ways
};

// What a UART counted on its input since it was set up; all zero on a
// device without the counters (a pseudo-terminal).
struct LineCounters {
  long breaks = 0;
  long errors = 0;  // framing, parity and overrun errors
};

class SerialPort {
 public:
  // Opens the device (O_NOCTTY, not the controlling terminal). On failure returns
  // nullptr and sets *error to the errno value.
  static std::unique_ptr<SerialPort> Open(const std::string& path, int* error);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Applies the line settings in raw mode. Returns 0 or an errno value.
  int Apply(const SerialSettings& settings);
  // Writes all bytes, waiting at most timeout_ms in total. Returns the count written.
  size_t Write(const uint8_t* data, size_t count, uint32_t timeout_ms);
  // Reads up to `count` bytes: returns when `count` arrived, when no byte arrived
  // for interval_ms after the last one, or when total_ms have passed since the
  // call, whichever comes first. The count read (short on time-out), or -1
  // with errno set when reading failed (a hang-up reads as EIO).
  long Read(uint8_t* buffer, size_t count, uint32_t total_ms, uint32_t interval_ms);
  // Holds the line in the break state for `ms` milliseconds. Returns 0 or an errno value.
  int SendBreak(uint32_t ms);
  // Discards unread input and unsent output.
  void Purge();
  // Opens of the device by anyone else fail from now on (TIOCEXCL). Returns
  // 0 or an errno value.
  int ClaimExclusive();
  // Raises or drops DTR. Returns 0 or an errno value (ENOTTY on a pty).
  int SetDtr(bool on);
  LineCounters ReceivedLineEvents() const;
  int fd() const { return fd_; }

 private:
  explicit SerialPort(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform
