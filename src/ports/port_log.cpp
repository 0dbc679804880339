#include "ports/port_log.h"

#include <utility>

#include "ports/text_format.h"

namespace ports {
namespace {

const char* OnOff(bool on) { return on ? "On" : "Off"; }

}  // namespace

std::string PortOpenedLine(const std::string& name) {
  return FormatText("*** Virtual port (%s) opened ***", name.c_str());
}

std::string PortClosedLine(const std::string& name) {
  return FormatText("*** Virtual port (%s) closed ***\r\n", name.c_str());
}

std::string GotBytesLine(int32_t count) { return FormatText("Got %d byte(s) from remote device", count); }

std::string PortReceivedLine(int32_t count) { return FormatText("Port received %d byte(s).", count); }

std::string TelnetCommandLine(const uint8_t* command, size_t count) {
  std::string line = "Received Telnet command from server:\r\n\t";
  for (size_t i = 0; i < count; ++i) line += FormatText("0x%02X ", command[i]);
  return line;
}

std::string BaudRateLine(int32_t baud) { return FormatText("Baudrate  modified (%d)", baud); }

std::string LineControlLine(const LineControl& line) {
  return FormatText("Line control changed:\r\n   StopBits: %d Parity: %d WrdLen: %d", line.stop_bits,
                line.parity, line.word_length);
}

std::string FlowControlLine(const FlowControl& flow) {
  return FormatText(
      "Flow control params changed:\r\n   Hand: 0x%08lX Repl: 0x%08lX XON lim:0x%08lX XOFF lim: "
      "0x%08lX",
      static_cast<unsigned long>(flow.handshake), static_cast<unsigned long>(flow.flow_replace),
      static_cast<unsigned long>(static_cast<uint32_t>(flow.xon_limit)),
      static_cast<unsigned long>(static_cast<uint32_t>(flow.xoff_limit)));
}

std::string SpecialCharsLine(const SpecialChars& chars) {
  return FormatText(
      "Special characters set:\r\n   EOF: 0x%08lX ERR: 0x%08lX BRK: 0x%08lX EVN: 0x%08lX XON: "
      "0x%08lX XOFF 0x%08lX",
      static_cast<unsigned long>(chars.eof_char), static_cast<unsigned long>(chars.error_char),
      static_cast<unsigned long>(chars.break_char), static_cast<unsigned long>(chars.event_char),
      static_cast<unsigned long>(chars.xon_char), static_cast<unsigned long>(chars.xoff_char));
}

std::string TimeoutsLine(const Timeouts& timeouts) {
  return FormatText(
      "Serial timeouts modified:\r\n   RdInt: 0x%08lX RdMul: 0x%08lX RdCon: 0x%08lX WrMul: 0x%08lX "
      "WrCon: 0x%08lX",
      static_cast<unsigned long>(timeouts.read_interval),
      static_cast<unsigned long>(timeouts.read_total_multiplier),
      static_cast<unsigned long>(timeouts.read_total_constant),
      static_cast<unsigned long>(timeouts.write_total_multiplier),
      static_cast<unsigned long>(timeouts.write_total_constant));
}

std::string RtsLine(bool on) { return FormatText("RTS line set (%s)", OnOff(on)); }
std::string DtrLine(bool on) { return FormatText("DTR line set (%s)", OnOff(on)); }
std::string RingLine() { return "Ring event occurred"; }
std::string DcbProcessedLine() { return "DCB structure processed."; }

void PortLog::Add(const std::string& line) {
  if (!logging_) return;
  {
    std::lock_guard lock(mutex_);
    last_line_ = line;
    // An observer consumes the lines itself; collecting them as well would
    // grow without bound, as nobody takes the pending text then.
    if (!observer_) {
      pending_ += kLogLineBreak;
      pending_ += line;
    }
  }
  if (observer_) observer_(line);
}

std::string PortLog::TakePending() {
  std::lock_guard lock(mutex_);
  return std::exchange(pending_, {});
}

std::string PortLog::last_line() const {
  std::lock_guard lock(mutex_);
  return last_line_;
}

}  // namespace ports
