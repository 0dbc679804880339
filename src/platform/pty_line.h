#pragma once
// The line settings a program has put on a pseudo-terminal, read from its
// termios, and which groups of them differ between two readings. A pty reports
// termios changes only as "something changed" (and also after a change that
// changed nothing), so the port compares readings to report real changes.

#include <cstdint>

#include "platform/serial.h"

namespace platform {

struct PtyLine {
  uint32_t baud = 0;
  uint8_t data_bits = 8;
  Parity parity = Parity::None;
  uint8_t stop_bits = 1;  // 1 or 2
  bool rts_cts = false;
  bool ixon = false;   // output paused by XOFF from the other side
  bool ixoff = false;  // input paced by sending XOFF/XON
  bool ixany = false;  // any character ends an XOFF pause
  uint8_t eof_char = 0;
  uint8_t xon_char = 0;
  uint8_t xoff_char = 0;
  bool extproc = false;  // the pty reports termios changes to the master
  bool operator==(const PtyLine&) const = default;
};

// Groups of settings that are reported together.
enum PtyLineChange : uint32_t {
  kBaudChanged = 1u << 0,
  kFramingChanged = 1u << 1,  // data bits, parity, stop bits
  kFlowChanged = 1u << 2,
  kCharsChanged = 1u << 3,
};

// Reads the settings of the terminal behind fd (a pty master reads its slave's).
// Returns 0 or an errno value.
int ReadPtyLine(int fd, PtyLine* line);
// Which groups differ between two readings.
uint32_t ChangedGroups(const PtyLine& before, const PtyLine& after);

}  // namespace platform
