#pragma once
// The device side of the serial link as the transport needs it: a port opened
// by its COM name, set to the link's line settings and time-outs, with break
// signalling both ways. The termios adapter backs it for real ports; tests play
// a device behind it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace snmp {

// Line settings of the link: 57600 baud, 8 data bits, no parity, one stop bit,
// output flow control by CTS, no software flow control.
inline constexpr uint32_t kSerialLinkBaud = 57600;
// Time-outs: reads end 4000 ms after the last byte or 2 ms per byte + 4000 ms
// after they began, whichever comes first; writes take at most 2 ms per byte
// + 400 ms.
inline constexpr uint32_t kSerialReadIntervalMs = 4000;
inline constexpr uint32_t kSerialReadTotalMs = 4000;
inline constexpr uint32_t kSerialWriteTotalMs = 400;
inline constexpr uint32_t kSerialMsPerByte = 2;

// What the device's side of the line did since the port was opened, as the
// break handshake waits for it.
enum class LineEvent { kNone, kBreak, kLineError };

class SerialLinkPort {
 public:
  virtual ~SerialLinkPort() = default;
  // Applies the link's line settings. False on failure.
  virtual bool ApplyLinkSettings() = 0;
  // Holds the output line in the break state for `ms` milliseconds.
  virtual bool SendBreak(uint32_t ms) = 0;
  // A break from the device since the port was opened, else a line error
  // (framing, parity, overrun) since then, else nothing.
  virtual LineEvent LineEvents() = 0;
  // Writes with the write time-out; the count written, or -1 on failure.
  virtual long Write(const uint8_t* data, size_t count) = 0;
  // Reads up to `count` bytes with the read time-outs; the count read (short
  // on time-out), or -1 when reading failed.
  virtual long Read(uint8_t* buffer, size_t count) = 0;
  virtual void PurgeInput() = 0;
  // Closes the port; false when the close failed.
  virtual bool Close() = 0;
};

// Opens a port by its name ("COM1"); null when it cannot be opened.
using SerialLinkOpener = std::function<std::unique_ptr<SerialLinkPort>(const std::string& name)>;

// The opener the serial transport uses. Tests replace it; an empty function
// restores the default (the termios ports).
void SetSerialLinkOpener(SerialLinkOpener opener);
std::unique_ptr<SerialLinkPort> OpenSerialLinkPort(const std::string& name);
// The termios port behind the default opener, on a device path: held
// exclusively, DTR off. Null when it cannot be opened.
std::unique_ptr<SerialLinkPort> OpenTermiosLinkPort(const std::string& device_path);

}  // namespace snmp
