#include "ports/port_session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/prompt.h"
#include "platform/serial.h"
#include "platform/winsock_errors.h"
#include "ports/port_log.h"
#include "ports/port_texts.h"
#include "ports/rfc2217_messages.h"
#include "ports/text_format.h"

namespace ports {
namespace {

// Delivering received bytes to a program that reads slowly: pause between
// attempts, and give up after this many attempts that delivered nothing.
constexpr auto kDeliveryPause = std::chrono::milliseconds(100);
constexpr int kDeliveryAttempts = 100;
// While a send waits for room in the connection and nothing arrives, how often
// the send is tried again.
constexpr auto kSendRetry = std::chrono::milliseconds(2);
// How often a connect that goes on looks whether it should give up.
constexpr auto kConnectCheck = std::chrono::milliseconds(20);
// Most bytes taken from the connection at once: what a busy server has sent
// is handed on in one block.
constexpr size_t kReceiveBlock = 64 * 1024;
// Windows Sockets' "graceful shutdown in progress": the server closed the
// connection in order. Treated as any other failure, so the port shows
// "Closed" instead of relaying to a dead connection.
constexpr uint32_t kWsaEDiscon = 10101;

// The line settings a new port starts with.
constexpr uint32_t kInitialBaud = 115200;

void Notify(const std::string& text) {
  platform::CurrentPrompt().Notify(text, texts::kErrorCaption, platform::Icon::Error);
}

// The TCP port as the usual leading-digits conversion reads it.
uint16_t PortNumberOf(const std::string& text) {
  return static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 10));
}

}  // namespace

PortSession::PortSession(std::unique_ptr<DriverControl> control, platform::EventLoop& loop,
                         std::string device_path, PortStatus& status)
    : control_(std::move(control)), loop_(loop), device_path_(std::move(device_path)),
      status_(status), receive_(kReceiveBlock) {}

PortSession::~PortSession() { CloseConnection(); }

int PortSession::CreateDriverPort(const PortTarget& target) {
  if (created_) return kSessionOk;
  ResetBuffers();
  target_ = target;
  rfc2217_ = (target.flags & kPortFlagRfc2217) != 0;
  status_.log.SetLogging(false);
  if (!control_) {
    Notify(texts::kNoComObject);
    return kNoDispatchInterface;
  }
  if (target.name.empty() || !control_->CreatePort(target.name)) return kCreateRefused;
  const bool strict = (target.flags & kPortFlagStrictBaud) != 0;
  if (strict) control_->SetStrictBaudrate(true);
  control_->EventsEnabled(true);

  open_ = false;
  created_ = true;
  status_.rx_count = 0;
  status_.tx_count = 0;
  status_.rfc2217 = rfc2217_;
  status_.strict_baud = strict;
  status_.SetText(texts::kStatusClosed);
  ApplyInitialLineSettings();
  return kSessionOk;
}

// Opens the port as a program would and sets 115200 8N1. The opens and closes
// this causes are taken and ignored before anything else happens.
void PortSession::ApplyInitialLineSettings() {
  if (device_path_.empty()) return;
  configuring_ = true;
  int error = 0;
  if (auto port = platform::SerialPort::Open(device_path_, &error)) {
    platform::SerialSettings settings;
    settings.baud = kInitialBaud;
    port->Apply(settings);
  }
  control_->ProcessEvents(*this);
  configuring_ = false;
  // A program that opened the port while it was being configured is served now.
  if (control_->IsPortOpen()) OpenChanged(true);
}

int PortSession::DeleteDriverPort() {
  int result = kSessionOk;
  if (created_) {
    CloseConnection();
    target_.flags = 0;
    if (control_->DeletePort()) {
      created_ = false;
    } else {
      result = kDeleteRefused;
    }
  }
  return result;
}

void PortSession::ProcessDriverEvents() {
  if (control_) control_->ProcessEvents(*this);
}

bool PortSession::Interrupted() { return Stopping() || (control_ && !control_->IsPortOpen()); }

bool PortSession::FinishConnect(platform::Socket& socket, const platform::SocketAddress& address) {
  if (socket.SetNonBlocking(true) != 0) return false;
  uint32_t result = socket.Connect(address);
  while (result == platform::kWsaEWouldBlock) {
    if (Interrupted()) return false;
    if (socket.WaitWritable(kConnectCheck)) result = socket.PendingError();
  }
  return result == 0;
}

int PortSession::Connect() {
  if (!created_) return kNotCreated;
  if (open_) return kSessionOk;
  status_.SetText(texts::kStatusConnecting);
  parser_.Reset();

  const auto address = platform::SocketAddress::ParseIpv4(target_.ip_address, PortNumberOf(target_.tcp_port));
  platform::Socket socket;
  if (!address || socket.Open(platform::SocketType::kTcp) != 0 || !FinishConnect(socket, *address)) {
    status_.SetText(texts::kStatusClosed);
    return kConnectFailed;
  }
  // Small writes of a terminal program go out at once.
  socket.SetNoDelay(true);

  socket_ = std::move(socket);
  if (!loop_.Watch(socket_.descriptor(), platform::kEventIn, [this](uint32_t) { OnReceivable(); })) {
    socket_.Close();
    status_.SetText(texts::kStatusClosed);
    return kConnectFailed;
  }
  receive_error_ = 0;
  open_ = true;
  delivery_failed_ = false;
  status_.rx_count = 0;
  status_.tx_count = 0;
  status_.SetText(texts::kStatusOpen);
  Log(PortOpenedLine(target_.name));
  return kSessionOk;
}

void PortSession::CloseConnection() {
  if (!open_) return;
  Log(PortClosedLine(target_.name));
  open_ = false;
  loop_.Unwatch(socket_.descriptor());
  socket_.Close();
  ResetBuffers();
  // As on a serial line, a close ends what was pending both ways: nothing the
  // program wrote for this connection goes out on the next one.
  if (control_) control_->DiscardWritten();
  if (output_stopped_ && control_) control_->PauseOutput(false);
  output_stopped_ = false;
  status_.SetText(texts::kStatusClosed);
}

void PortSession::ResetBuffers() {
  std::fill(receive_.begin(), receive_.end(), 0);
  transmit_.fill(0);
  parser_.Reset();
}

void PortSession::CommunicationError(uint32_t code) {
  if (!open_) return;
  CloseConnection();
  Notify(FormatText(texts::kErrorCommunicating, code, target_.name.c_str()));
}

void PortSession::OpenChanged(bool opened) {
  if (configuring_) return;
  if (!opened) {
    CloseConnection();
    if (control_) control_->PortClosedAck();
    return;
  }
  // A program that opened the port while the session set its first line
  // settings is served once, not again for its own open event.
  if (open_) return;
  if (Connect() != kSessionOk) {
    // A connect given up because the port closed again (or is being deleted)
    // is no failure to tell the user of.
    if (!Interrupted()) Notify(FormatText(texts::kUnableToOpenPort, target_.name.c_str()));
    return;
  }
  UpdateFlowControl();
  if (rfc2217_) {
    for (const auto& offer : OptionOffers()) SendControl(offer);
    SendCurrentLine();
  }
}

// A device server may return to its own defaults on every new connection: the
// program's settings are sent again on each one, not only when they change.
void PortSession::SendCurrentLine() {
  const auto state = control_->CurrentLine();
  if (!state) return;
  BaudRateChanged(state->baud);
  LineControlChanged(state->line);
  FlowControlChanged(state->flow);
}

void PortSession::UpdateFlowControl() {
  const auto state = control_->CurrentLine();
  if (!state) return;
  xon_xoff_ = (state->flow.flow_replace & kReplaceAutoTransmit) != 0;
  restart_any_ = state->restart_any;
  xon_char_ = state->chars.xon_char;
  xoff_char_ = state->chars.xoff_char;
  if (!xon_xoff_ && output_stopped_) {
    output_stopped_ = false;
    control_->PauseOutput(false);
  }
}

// With the pty's own flow control left to the relay (the port reports termios
// changes, which turns the line discipline's off), a stop character from the
// device stops taking the program's output until the start character, and
// neither reaches the program.
void PortSession::ApplyOutputFlowControl(std::vector<uint8_t>& data) {
  if (!xon_xoff_) return;
  const bool was_stopped = output_stopped_;
  size_t kept = 0;
  for (const uint8_t byte : data) {
    if (byte == xoff_char_) {
      output_stopped_ = true;
    } else if (byte == xon_char_) {
      output_stopped_ = false;
    } else {
      if (restart_any_) output_stopped_ = false;
      data[kept++] = byte;
    }
  }
  data.resize(kept);
  if (output_stopped_ != was_stopped) control_->PauseOutput(output_stopped_);
}

void PortSession::OnReceivable() {
  if (!open_) return;
  if (delivery_failed_) {
    // Reception stops until the connection closes.
    loop_.Unwatch(socket_.descriptor());
    return;
  }
  ReceiveAvailable();
  if (receive_error_ != 0) CommunicationError(receive_error_);
}

void PortSession::ReceiveAvailable() {
  // After a failed delivery nothing more is taken (nor delivered and counted
  // again) until the connection closes.
  if (receive_error_ != 0 || delivery_failed_) return;
  const platform::SocketResult received = socket_.Receive(receive_.data(), receive_.size());
  if (received.would_block()) return;
  if (!received.ok() || received.bytes == 0) {
    receive_error_ = received.ok() ? kWsaEDiscon : received.error;
    return;
  }
  HandOn(receive_.data(), received.bytes);
}

void PortSession::HandOn(const uint8_t* block, size_t count) {
  status_.rx_count += static_cast<int64_t>(count);
  Log(GotBytesLine(static_cast<int32_t>(count)));
  incoming_.clear();
  if (rfc2217_) {
    parser_.Feed(block, count, *this);
  } else {
    incoming_.assign(block, block + count);
  }
  // The program may have changed its flow control a moment ago, with the
  // pty's notice of it not yet taken: the stop characters are judged by the
  // settings as they are now.
  UpdateFlowControl();
  ApplyOutputFlowControl(incoming_);
  if (Deliver(incoming_.data(), incoming_.size()) == kDeliveryFailed) {
    delivery_failed_ = true;
    Notify(FormatText(texts::kErrorProcessingData, static_cast<unsigned>(kDeliveryFailed)));
  }
}

int PortSession::Deliver(const uint8_t* data, size_t count) {
  // Without strict baud the driver waits for the program to make room itself:
  // after an attempt that took bytes, a pause would only leave the program
  // idle with nothing to read. With strict baud the pause lets the line rate
  // pass the next bytes.
  const bool paced = (target_.flags & kPortFlagStrictBaud) != 0;
  int refused = 0;
  size_t done = 0;
  while (done < count) {
    const int32_t taken = control_->WriteData(data + done, static_cast<int32_t>(count - done));
    done += static_cast<size_t>(std::max(taken, 0));
    if (taken <= 0 && ++refused == kDeliveryAttempts) return kDeliveryFailed;
    // A program that closed the port, or a stop, ends the wait: the rest would
    // be discarded anyway.
    if (done < count && Interrupted()) return kSessionOk;
    if (done < count && (taken <= 0 || paced)) std::this_thread::sleep_for(kDeliveryPause);
  }
  return kSessionOk;
}

void PortSession::Data(const uint8_t* data, size_t count) {
  incoming_.insert(incoming_.end(), data, data + count);
}

void PortSession::Command(const uint8_t* command, size_t count) {
  Log(TelnetCommandLine(command, count));
}

void PortSession::DataWritten(int32_t count) {
  // While the device holds the program's output back, or the port thread is
  // to stop, nothing more is taken from the program.
  if (!open_ || output_stopped_ || Stopping()) return;
  Log(PortReceivedLine(count));
  const int32_t read = control_->ReadData(transmit_.data(), std::min(count, kMaxRead));
  if (read <= 0) return;
  const uint8_t* bytes = transmit_.data();
  size_t count_to_send = static_cast<size_t>(read);
  if (rfc2217_) {
    // One send for the block, every IAC doubled.
    outgoing_.clear();
    telnet::AppendEscaped(transmit_.data(), count_to_send, outgoing_);
    bytes = outgoing_.data();
    count_to_send = outgoing_.size();
  }
  const size_t sent = Send(bytes, count_to_send);
  status_.tx_count += static_cast<int64_t>(sent);
  if (sent < count_to_send && send_error_ != 0) CommunicationError(send_error_);
}

size_t PortSession::Send(const uint8_t* data, size_t count) {
  send_error_ = 0;
  size_t done = 0;
  while (done < count) {
    const platform::SocketResult sent = socket_.TrySend(data + done, count - done);
    if (sent.ok()) {
      done += sent.bytes;
    } else if (!sent.would_block()) {
      send_error_ = sent.error;
      break;
    } else if (Interrupted()) {
      // A server that never reads must not hold the port: the close, delete
      // or stop that waits ends the connection instead.
      break;
    } else {
      // A server that echoes stops reading while its own sends to us wait. Hand
      // on what it sent so that both directions keep moving, and try the send
      // again once there is room, or after a short wait. A failure of the
      // connection seen meanwhile is reported by the next receive event.
      ReceiveAvailable();
      socket_.WaitWritable(kSendRetry);
    }
  }
  return done;
}

// The results of control sends are not checked: a broken connection shows
// with the next data.
void PortSession::SendControl(const std::vector<uint8_t>& message) {
  Send(message.data(), message.size());
}

void PortSession::BaudRateChanged(int32_t baud) {
  if (!open_) return;
  Log(BaudRateLine(baud));
  if (rfc2217_) SendControl(BaudRateMessage(static_cast<uint32_t>(baud)));
}

void PortSession::LineControlChanged(const LineControl& line) {
  if (!open_) return;
  Log(LineControlLine(line));
  if (!rfc2217_) return;
  for (const auto& message : LineControlMessages(line)) SendControl(message);
}

void PortSession::FlowControlChanged(const FlowControl& flow) {
  if (!open_) return;
  Log(FlowControlLine(flow));
  UpdateFlowControl();
  if (!rfc2217_) return;
  if (auto message = FlowControlMessage(flow)) SendControl(*message);
}

void PortSession::SpecialCharsChanged(const SpecialChars& chars) {
  if (!open_) return;
  Log(SpecialCharsLine(chars));
  UpdateFlowControl();
}
void PortSession::TimeoutsChanged(const Timeouts& timeouts) {
  if (open_) Log(TimeoutsLine(timeouts));
}
void PortSession::DtrChanged(bool on) {
  if (open_) Log(DtrLine(on));
}
void PortSession::RtsChanged(bool on) {
  if (open_) Log(RtsLine(on));
}
void PortSession::RingRaised() {
  if (open_) Log(RingLine());
}
void PortSession::DcbProcessed(uint32_t&) {
  if (open_) Log(DcbProcessedLine());
}

}  // namespace ports
