/*
 * Formats the log lines for port events and collects them in a PortLog, whose mutex guards the
 * pending text, the dropped-line count and the last line. Add either hands each line to the
 * observer or appends it to the pending text, and trims the oldest lines when that text passes its
 * limit. TakePending empties the text and puts a line counting the dropped lines in front of it.
 * Each line is stored after a CR LF, which the trimming relies on to find line starts.
 */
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
  // Unlike the other lines, this one ends in CR LF, which leaves an empty line after it.
  return FormatText("*** Virtual port (%s) closed ***\r\n", name.c_str());
}

std::string GotBytesLine(int32_t count) { return FormatText("Got %d byte(s) from remote device", count); }

std::string PortReceivedLine(int32_t count) { return FormatText("Port received %d byte(s).", count); }

std::string TelnetCommandLine(const uint8_t* command, size_t count) {
  std::string line = "Received Telnet command from server:\r\n\t";
  // Each byte prints as two uppercase hex digits and a space; e.g. bytes 255 and 1 give "0xFF 0x01
  // ".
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
std::string DroppedLogLinesLine(uint64_t count) {
  return "*** " + std::to_string(count) + " older log line(s) dropped ***";
}

void PortLog::Add(const std::string& line) {
  // logging_ is atomic, so this check takes no lock.
  if (!logging_) return;
  {
    std::lock_guard lock(mutex_);
    last_line_ = line;
    // An observer consumes the lines itself; collecting them as well would
    // grow without bound, as nobody takes the pending text then.
    if (!observer_) {
      pending_ += kLogLineBreak;
      pending_ += line;
      if (pending_.size() > kMaxPending) DropOldest();
    }
  }
  // Called after the lock is released, so a slow observer does not hold up TakePending or
  // last_line.
  if (observer_) observer_(line);
}

// Drops whole lines from the front until a quarter of the limit is free, so
// that a busy log is not cut again on every line.
void PortLog::DropOldest() {
  // E.g. with 1,048,600 bytes pending, 786,432 are to be kept: the excess is 262,168, and the cut
  // moves on to the next CR LF after it.
  const size_t excess = pending_.size() - (kMaxPending - kMaxPending / 4);
  size_t cut = pending_.find(kLogLineBreak, excess);
  // With no line break past the excess, all of the pending text goes.
  if (cut == std::string::npos) cut = pending_.size();
  // Each line starts with CR LF, so counting the breaks before the cut counts the lines dropped.
  for (size_t at = pending_.find(kLogLineBreak); at < cut; at = pending_.find(kLogLineBreak, at + 2)) ++dropped_lines_;
  pending_.erase(0, cut);
}

std::string PortLog::TakePending() {
  std::lock_guard lock(mutex_);
  std::string text = std::exchange(pending_, {});
  if (dropped_lines_ > 0) {
    // The count line gets its own leading CR LF, so it reads as the first line of the taken text,
    // and the count starts again at zero.
    text.insert(0, std::string(kLogLineBreak) + DroppedLogLinesLine(std::exchange(dropped_lines_, 0)));
  }
  return text;
}

std::string PortLog::last_line() const {
  std::lock_guard lock(mutex_);
  return last_line_;
}

}  // namespace ports
