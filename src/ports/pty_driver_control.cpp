/*
 * Translates a pseudo-terminal's line settings into the serial driver's structures, and moves data
 * and events between the pty port and its owner. ProcessEvents drains the port's queued events in
 * order. It records the session of each delivered open in session_ and clears it after the close
 * is delivered. Reads, writes and data deliveries go ahead only while that session is still the
 * port's latest. ReadData counts the bytes it hands out in taken_, and DeliverData compares that
 * count to tell whether the owner took anything during its callback.
 */
#include "ports/pty_driver_control.h"

#include <algorithm>
#include <cstdint>

#include "platform/port_dir.h"
#include "platform/process.h"

namespace ports {
namespace {

// SERIAL_LINE_CONTROL codes.
constexpr uint8_t kOneStopBit = 0;
constexpr uint8_t kTwoStopBits = 2;

}  // namespace

LineControl LineControlOf(const platform::PtyLine& line) {
  LineControl control;
  // Any stop-bit count other than 2 maps to the one-stop-bit code, so 1 gives 0 and 2 gives 2; no
  // 1.5 code is ever produced here.
  control.stop_bits = line.stop_bits == 2 ? kTwoStopBits : kOneStopBit;
  control.parity = static_cast<uint8_t>(line.parity);
  control.word_length = line.data_bits;
  return control;
}

FlowControl FlowControlOf(const platform::PtyLine& line) {
  FlowControl flow;
  // DTR control is set in every case, and CTS handshake is added only with rts_cts; RTS is either
  // handshaking or plain control, never both.
  flow.handshake = kHandshakeDtrControl | (line.rts_cts ? kHandshakeCtsHandshake : 0);
  flow.flow_replace = line.rts_cts ? kReplaceRtsHandshake : kReplaceRtsControl;
  if (line.ixon) flow.flow_replace |= kReplaceAutoTransmit;
  if (line.ixoff) flow.flow_replace |= kReplaceAutoReceive;
  return flow;
}

SpecialChars SpecialCharsOf(const platform::PtyLine& line) {
  SpecialChars chars;
  chars.eof_char = line.eof_char;
  chars.xon_char = line.xon_char;
  chars.xoff_char = line.xoff_char;
  return chars;
}

LineState LineStateOf(const platform::PtyLine& line) {
  LineState state;
  state.baud = static_cast<int32_t>(line.baud);
  state.line = LineControlOf(line);
  state.flow = FlowControlOf(line);
  state.chars = SpecialCharsOf(line);
  state.restart_any = line.ixany;
  return state;
}

std::optional<LineState> PtyDriverControl::CurrentLine() {
  // Before the port has been created there is no line to report.
  if (!port_.created()) return std::nullopt;
  return LineStateOf(port_.Line());
}

PtyDriverControl::PtyDriverControl(std::string port_dir, platform::MessageTarget& owner,
                                   platform::EventLoop* loop)
    : port_dir_(port_dir), port_(std::move(port_dir), owner, kDriverEventMessage, loop) {}

bool PtyDriverControl::CreatePort(const std::string& port_name) {
  // An empty name is refused before the port is touched; a successful create clears any earlier
  // failure text.
  if (port_name.empty()) return false;
  const int error = port_.Create(port_name);
  // A limit reached (descriptors, inotify instances or watches) must be named,
  // not left to look like any other failure.
  create_failure_ = error == 0 ? std::string() : platform::SystemErrorText(error);
  return error == 0;
}

// A pty can always be taken away: a program that still has it open sees a
// hang-up, as with a serial adapter that is unplugged.
bool PtyDriverControl::DeletePort() {
  port_.Delete();
  return true;
}

int32_t PtyDriverControl::WriteData(const uint8_t* data, int32_t count) {
  if (count <= 0 || !SessionCurrent()) return 0;
  return static_cast<int32_t>(port_.Write(data, static_cast<size_t>(count)));
}

int32_t PtyDriverControl::ReadData(uint8_t* buffer, int32_t count) {
  if (count <= 0 || !SessionCurrent()) return 0;
  size_t n = port_.Read(buffer, static_cast<size_t>(count));
  // taken_ grows only here, which is how DeliverData tells whether the owner read during
  // DataWritten.
  taken_ += n;
  return static_cast<int32_t>(n);
}

bool PtyDriverControl::PortClosedAck() { return true; }

bool PtyDriverControl::ResetDriver() {
  // A nonzero result from EnsurePortDir is a failure; stale links are only cleared once the
  // directory exists.
  if (platform::EnsurePortDir(port_dir_) != 0) return false;
  platform::RemoveStaleLinks(port_dir_);
  return true;
}

void PtyDriverControl::EventsEnabled(bool enabled) { port_.SetEventsEnabled(enabled); }

bool PtyDriverControl::SetStrictBaudrate(bool strict) {
  port_.SetStrictBaud(strict);
  return true;
}

void PtyDriverControl::ProcessEvents(DriverEvents& events) {
  for (const platform::PtyEvent& event : port_.TakeEvents()) {
    switch (event.kind) {
      case platform::PtyEvent::Kind::Opened:
        // session_ is set before OpenChanged, so calls the owner makes from inside the callback
        // already pass SessionCurrent.
        session_ = event.session;
        events.OpenChanged(true);
        break;
      case platform::PtyEvent::Kind::Closed:
        // Notified before session_ is cleared, so during OpenChanged(false) the owner can still
        // read what the closing program wrote.
        events.OpenChanged(false);
        session_ = 0;
        break;
      case platform::PtyEvent::Kind::DataWritten: DeliverData(events); break;
      case platform::PtyEvent::Kind::LineChanged: DeliverLine(events, event); break;
    }
  }
}

// The owner may take fewer bytes than are waiting (it reads in blocks); as long
// as it keeps taking, it is told of the rest at once, before any later event.
void PtyDriverControl::DeliverData(DriverEvents& events) {
  if (!SessionCurrent()) return;
  for (size_t waiting = port_.Buffered(); waiting > 0; waiting = port_.Buffered()) {
    const uint64_t taken_before = taken_;
    events.DataWritten(static_cast<int32_t>(std::min<size_t>(waiting, INT32_MAX)));
    // Example: 300 bytes wait and the owner reads 128, so taken_ moves and 172 is reported next;
    // if the owner reads nothing, the loop stops instead of repeating the same count forever.
    if (taken_ == taken_before) break;
  }
}

void PtyDriverControl::DeliverLine(DriverEvents& events, const platform::PtyEvent& event) {
  // Each changed flag raises its own callback in the order baud, framing, flow, chars, so one
  // event can produce up to four calls.
  if (event.changed & platform::kBaudChanged)
    events.BaudRateChanged(static_cast<int32_t>(event.line.baud));
  if (event.changed & platform::kFramingChanged) events.LineControlChanged(LineControlOf(event.line));
  if (event.changed & platform::kFlowChanged) events.FlowControlChanged(FlowControlOf(event.line));
  if (event.changed & platform::kCharsChanged)
    events.SpecialCharsChanged(SpecialCharsOf(event.line));
}

}  // namespace ports
