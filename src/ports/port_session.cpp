#include "ports/port_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

PortSession::PortSession(std::unique_ptr<DriverControl> control, platform::MessageTarget& self,
                         std::string device_path, PortStatus& status)
    : control_(std::move(control)), self_(self), device_path_(std::move(device_path)),
      status_(status) {}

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

int PortSession::Connect() {
  if (!created_) return kNotCreated;
  if (open_) return kSessionOk;
  status_.SetText(texts::kStatusConnecting);
  parser_.Reset();

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(PortNumberOf(target_.tcp_port));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0 || ::inet_pton(AF_INET, target_.ip_address.c_str(), &address.sin_addr) != 1 ||
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    status_.SetText(texts::kStatusClosed);
    return kConnectFailed;
  }
  // Small writes of a terminal program go out at once.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  socket_ = fd;
  worker_ = std::make_unique<ReceiveWorker>(socket_, ++connection_, receive_, self_);
  open_ = true;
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
  if (worker_) {
    worker_->Stop();
    worker_.reset();
  }
  ::close(socket_);
  socket_ = -1;
  ResetBuffers();
  status_.SetText(texts::kStatusClosed);
}

void PortSession::ResetBuffers() {
  receive_.data.fill(0);
  transmit_.fill(0);
  receive_.Release();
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
  if (Connect() != kSessionOk) {
    Notify(FormatText(texts::kUnableToOpenPort, target_.name.c_str()));
    return;
  }
  if (rfc2217_) {
    for (const auto& offer : OptionOffers()) SendControl(offer);
  }
}

void PortSession::OnDataArrived(intptr_t value, intptr_t connection) {
  // A report of an earlier connection, queued before it closed, is stale.
  if (!open_ || connection != connection_) return;
  if (value < 0) {
    CommunicationError(worker_->error());
    return;
  }
  HandOnReceived();
}

void PortSession::HandOnReceived() {
  // The block may already have been handed on while a send waited for room;
  // the message that announced it then finds the buffer empty or refilled.
  const int32_t pending = receive_.pending;
  if (pending <= 0) return;
  status_.rx_count += pending;
  Log(GotBytesLine(pending));
  const uint8_t* block = receive_.data.data();
  size_t count = static_cast<size_t>(pending);
  if (rfc2217_) {
    incoming_.clear();
    parser_.Feed(block, count, *this);
    block = incoming_.data();
    count = incoming_.size();
  }
  if (Deliver(block, count) == kDeliveryFailed) {
    // The buffer stays taken: reception stops until the connection closes.
    Notify(FormatText(texts::kErrorProcessingData, static_cast<unsigned>(kDeliveryFailed)));
    return;
  }
  receive_.Release();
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
  if (!open_) return;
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
  status_.tx_count += static_cast<int32_t>(sent);
  if (sent < count_to_send) CommunicationError(platform::WinsockErrorFromErrno(errno));
}

size_t PortSession::Send(const uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t sent = ::send(socket_, data + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      done += static_cast<size_t>(sent);
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A server that echoes stops reading while its own sends to us wait. Hand
      // on what the worker receives so that both directions keep moving; try
      // the send again when the next block arrives or after a short wait.
      HandOnReceived();
      receive_.WaitFilled(kSendRetry);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      break;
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
  if (!rfc2217_) return;
  if (auto message = FlowControlMessage(flow)) SendControl(*message);
}

void PortSession::SpecialCharsChanged(const SpecialChars& chars) {
  if (open_) Log(SpecialCharsLine(chars));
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
