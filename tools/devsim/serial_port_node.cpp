/*
 * Runs one simulated serial port: a raw and an RFC 2217 TCP listener accept a single client. The
 * client's bytes go through OnClientData, then an Rfc2217Server when the client came in on the RFC
 * 2217 port, then ToSerial to the pseudo-terminal master, or straight back through FromSerial as
 * an echo. Line output leaves through FromSerial, escaped for RFC 2217 clients or held while such
 * a client has suspended flow. Close and DropClient tear down the listeners and the client, but
 * the pseudo-terminal lasts until destruction. settings_ carries line settings across connections
 * and is copied from the server after each chunk.
 */
#include "serial_port_node.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "net_util.h"

namespace devsim {
namespace {
constexpr std::size_t kReadChunk = 4096;
// Bit 0 of the PURGE-DATA value, set in 1 and 3, the values that purge the receive buffer.
constexpr uint8_t kPurgeReceiveBuffer = 1;
}

SerialPortNode::SerialPortNode(platform::EventLoop& loop, uint16_t rawPort, uint16_t rfc2217Port, std::string ptyPath)
    : loop_(loop), rawPort_(rawPort), rfc2217Port_(rfc2217Port), ptyPath_(std::move(ptyPath)), toClient_(loop),
      toPty_(loop) {}

// The pseudo-terminal and its link are removed only here, so a powered-off port keeps its line.
// The master is unwatched before it is closed.
SerialPortNode::~SerialPortNode() {
  Close();
  if (ptyMaster_ >= 0) {
    loop_.Unwatch(ptyMaster_);
    std::error_code ignored;
    std::filesystem::remove(ptyPath_, ignored);
  }
  CloseFd(ptyMaster_);
  CloseFd(ptySlave_);
}

// The address is kept for a later Listen from SetRefuse(false). The ptyMaster_ check opens the
// pseudo-terminal once and reuses it across power cycles. With refusal on, Open reports success
// without listening.
std::string SerialPortNode::Open(uint32_t address) {
  address_ = address;
  open_ = true;
  if (!ptyPath_.empty() && ptyMaster_ < 0) {
    std::string error = OpenPty();
    if (!error.empty()) return error;
  }
  return refuse_ ? std::string() : Listen();
}

// Leaves both listeners open and watched or neither: a failed second listener closes the first.
std::string SerialPortNode::Listen() {
  std::string error;
  rawListener_ = OpenTcpListener(address_, rawPort_, error);
  if (rawListener_ < 0) return error;
  rfc2217Listener_ = OpenTcpListener(address_, rfc2217Port_, error);
  if (rfc2217Listener_ < 0) {
    loop_.Unwatch(rawListener_);
    CloseFd(rawListener_);
    return error;
  }
  loop_.Watch(rawListener_, platform::kEventIn, [this](uint32_t) { Accept(rawListener_, false); });
  loop_.Watch(rfc2217Listener_, platform::kEventIn, [this](uint32_t) { Accept(rfc2217Listener_, true); });
  return {};
}

void SerialPortNode::Close() {
  open_ = false;
  // Listeners can already be -1 (refused or never opened), hence the check before Unwatch.
  for (int* fd : {&rawListener_, &rfc2217Listener_}) {
    if (*fd >= 0) loop_.Unwatch(*fd);
    CloseFd(*fd);
  }
  // Power off resets the client connection rather than closing it in order.
  DropClient(true);
}

void SerialPortNode::SetRefuse(bool refuse) {
  // A repeated value does nothing. While closed only the flag changes, and Open reads it later.
  if (refuse == refuse_) return;
  refuse_ = refuse;
  if (!open_) return;
  if (refuse) {
    for (int* fd : {&rawListener_, &rfc2217Listener_}) {
      loop_.Unwatch(*fd);
      CloseFd(*fd);
    }
  } else {
    Listen();
  }
}

void SerialPortNode::Accept(int listener, bool rfc2217) {
  int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  // A failed accept, such as EAGAIN, is ignored.
  if (fd < 0) return;
  // A serial port serves one client at a time, as device servers do.
  if (client_ >= 0) {
    // The extra connection is accepted only to be closed at once.
    close(fd);
    return;
  }
  client_ = fd;
  clientRfc2217_ = rfc2217;
  // Restarting the count makes the reset fault apply to each connection separately.
  connectionBytes_ = 0;
  loop_.Watch(client_, platform::kEventIn, [this](uint32_t events) { OnClientEvent(events); });
  // The number identifies this client, so a deferred drop queued for an earlier client sees a
  // different count and does nothing.
  uint64_t connection = ++connectionCount_;
  // A failed write ends the connection later, never inside the parser that
  // is writing.
  toClient_.Attach(client_, [this, connection] {
    loop_.After(std::chrono::milliseconds(0), [this, connection] {
      if (connection == connectionCount_) DropClient(false);
    });
  });
  if (rfc2217) {
    telnet_ = std::make_unique<Rfc2217Server>(Rfc2217Server::Sink{
        [this](std::span<const uint8_t> data) { ToSerial(data); },
        [this](std::span<const uint8_t> frame) { toClient_.Write(frame); },
        [this](uint8_t what) {
          // The receive buffer (1, or both: 3) is the line output not yet
          // sent; the line itself keeps no transmit buffer.
          if (what & kPurgeReceiveBuffer) held_.clear();
        }});
    // Only RFC 2217 clients restore or reset settings; raw clients leave settings_ untouched.
    if (defaultsOnConnect_) settings_ = LineSettings{};
    telnet_->Restore(settings_);
  }
}

void SerialPortNode::OnClientEvent(uint32_t events) {
  if (events & platform::kEventOut) toClient_.OnWritable();
  // Writable events are served first. Hang-up or error then shows up as read returning 0 or -1.
  if (client_ < 0 || !(events & (platform::kEventIn | platform::kEventHangup | platform::kEventError))) return;
  uint8_t buffer[kReadChunk];
  ssize_t n = read(client_, buffer, sizeof buffer);
  // EAGAIN and EINTR keep the connection. End of stream or any other error drops it with an
  // orderly close.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    DropClient(false);
    return;
  }
  OnClientData(std::span<const uint8_t>(buffer, static_cast<std::size_t>(n)));
}

void SerialPortNode::OnClientData(std::span<const uint8_t> bytes) {
  // The reset fault takes the bytes up to the limit, then resets.
  bool resetNow = resetAfter_ > 0 && connectionBytes_ + bytes.size() >= resetAfter_;
  // Example: resetAfter_ 10, 7 bytes already taken, 5 arriving: 7 + 5 >= 10, so only the first 3
  // are used and the client is reset afterwards.
  if (resetNow) bytes = bytes.first(static_cast<std::size_t>(resetAfter_ - connectionBytes_));
  connectionBytes_ += bytes.size();
  if (telnet_) {
    telnet_->Feed(bytes);
    // Copied after every chunk so the settings outlive the server that DropClient discards.
    settings_ = telnet_->Settings();
    // Once the client has resumed, held output goes out escaped before anything newer.
    if (!telnet_->Suspended() && !held_.empty()) {  // FLOWCONTROL-RESUME
      toClient_.Write(Rfc2217Server::Escape(held_));
      held_.clear();
    }
  } else {
    ToSerial(bytes);
  }
  if (resetNow) DropClient(true);
}

void SerialPortNode::ToSerial(std::span<const uint8_t> bytes) {
  // Counts data bytes after telnet parsing, not the raw bytes received.
  rxBytes_ += bytes.size();
  if (ptyMaster_ >= 0) toPty_.Write(bytes);
  else FromSerial(bytes);  // the echo line
}

void SerialPortNode::FromSerial(std::span<const uint8_t> bytes) {
  if (client_ < 0) return;  // nobody connected: the line's output is lost, as on a real port
  txBytes_ += bytes.size();
  // telnet_ exists only for RFC 2217 clients, so only they have output held; raw clients get the
  // bytes unchanged.
  if (telnet_ && telnet_->Suspended()) held_.insert(held_.end(), bytes.begin(), bytes.end());
  else if (clientRfc2217_) toClient_.Write(Rfc2217Server::Escape(bytes));
  else toClient_.Write(bytes);
}

void SerialPortNode::DropClient(bool reset) {
  if (client_ < 0) return;
  loop_.Unwatch(client_);
  toClient_.Detach();
  held_.clear();
  if (reset) ResetConnection(client_);
  else CloseFd(client_);
  // The next RFC 2217 client gets a new server, restored from settings_.
  telnet_.reset();
}

std::string SerialPortNode::OpenPty() {
  ptyMaster_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (ptyMaster_ < 0 || grantpt(ptyMaster_) != 0 || unlockpt(ptyMaster_) != 0)
    return std::string("pseudo-terminal: ") + std::strerror(errno);
  const char* slaveName = ptsname(ptyMaster_);
  // Holding the slave open keeps the master from reporting a hang-up while no
  // test program has the line open.
  ptySlave_ = slaveName ? open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (ptySlave_ < 0) return std::string("pseudo-terminal slave: ") + std::strerror(errno);
  // Raw mode turns off echo, line editing and character translation on the line.
  termios raw{};
  tcgetattr(ptySlave_, &raw);
  cfmakeraw(&raw);
  tcsetattr(ptySlave_, TCSANOW, &raw);
  std::error_code ignored;
  // An old link is removed first because create_symlink fails on an existing path. ignored then
  // holds only the link's outcome.
  std::filesystem::remove(ptyPath_, ignored);
  std::filesystem::create_symlink(slaveName, ptyPath_, ignored);
  if (ignored) return "cannot link " + ptyPath_ + ": " + ignored.message();
  loop_.Watch(ptyMaster_, platform::kEventIn, [this](uint32_t events) { OnPtyEvent(events); });
  // Write failures toward the pseudo-terminal end nothing.
  toPty_.Attach(ptyMaster_, [] {});
  return {};
}

void SerialPortNode::OnPtyEvent(uint32_t events) {
  if (events & platform::kEventOut) toPty_.OnWritable();
  if (!(events & platform::kEventIn)) return;
  uint8_t buffer[kReadChunk];
  ssize_t n = read(ptyMaster_, buffer, sizeof buffer);
  // Zero reads and errors are ignored. The held-open slave keeps the master from hanging up.
  if (n > 0) FromSerial(std::span<const uint8_t>(buffer, static_cast<std::size_t>(n)));
}

std::string SerialPortNode::Report() const {
  std::string text = "raw " + std::to_string(rawPort_) + " rfc2217 " + std::to_string(rfc2217Port_);
  text += client_ < 0 ? " idle" : clientRfc2217_ ? " connected-rfc2217" : " connected-raw";
  text += " rx " + std::to_string(rxBytes_) + " tx " + std::to_string(txBytes_) + " ";
  // Shows the live server's settings while an RFC 2217 client is connected, and the kept ones
  // otherwise.
  return text + DescribeLineSettings(telnet_ ? telnet_->Settings() : settings_);
}

}  // namespace devsim
