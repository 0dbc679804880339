// The serial link's ports: termios devices through platform::SerialPort unless
// a test has put its own opener in place.
#include "snmp/serial_link_port.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <mutex>

#include "platform/serial.h"

namespace snmp {
namespace {

constexpr char kPortPrefix[] = "COM";
constexpr char kHardwarePortPath[] = "/dev/ttyS";

// COMn is the machine's hardware port ttyS<n-1>.
std::string DevicePath(const std::string& name) {
  const std::string number = name.substr(sizeof kPortPrefix - 1);
  if (number.size() != 1 || number[0] < '1' || number[0] > '9') return {};
  return kHardwarePortPath + std::to_string(number[0] - '1');
}

class TermiosLinkPort final : public SerialLinkPort {
 public:
  explicit TermiosLinkPort(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {
    breaks_at_open_ = BreakCount();
  }
  bool ApplyLinkSettings() override {
    platform::SerialSettings settings;
    settings.baud = kSerialLinkBaud;
    settings.data_bits = 8;
    settings.parity = platform::Parity::None;
    settings.stop_bits = 1;
    settings.rts_cts = true;  // CTS gates output; RTS follows input
    settings.xon_xoff = false;
    return port_->Apply(settings) == 0;
  }
  bool SendBreak(uint32_t ms) override { return port_->SendBreak(ms) == 0; }
  // The kernel counts breaks received on a UART; a port without the counter
  // (a pseudo-terminal) never reports one.
  bool BreakReceived() override { return BreakCount() > breaks_at_open_; }
  long Write(const uint8_t* data, size_t count) override {
    return static_cast<long>(port_->Write(data, count, kSerialWriteTotalMs + kSerialMsPerByte * count));
  }
  long Read(uint8_t* buffer, size_t count) override {
    return static_cast<long>(
        port_->Read(buffer, count, kSerialReadTotalMs + kSerialMsPerByte * count, kSerialReadIntervalMs));
  }
  void PurgeInput() override { port_->Purge(); }
  bool Close() override {
    port_.reset();
    return true;
  }

 private:
  long BreakCount() const {
    serial_icounter_struct counters{};
    if (port_ == nullptr || ioctl(port_->fd(), TIOCGICOUNT, &counters) != 0) return 0;
    return counters.brk;
  }
  std::unique_ptr<platform::SerialPort> port_;
  long breaks_at_open_ = 0;
};

std::unique_ptr<SerialLinkPort> OpenTermios(const std::string& name) {
  const std::string path = DevicePath(name);
  if (path.empty()) return nullptr;
  int error = 0;
  auto port = platform::SerialPort::Open(path, &error);
  if (port == nullptr) return nullptr;
  return std::make_unique<TermiosLinkPort>(std::move(port));
}

std::mutex g_opener_mutex;
SerialLinkOpener g_opener;

}  // namespace

void SetSerialLinkOpener(SerialLinkOpener opener) {
  std::lock_guard lock(g_opener_mutex);
  g_opener = std::move(opener);
}

std::unique_ptr<SerialLinkPort> OpenSerialLinkPort(const std::string& name) {
  SerialLinkOpener opener;
  {
    std::lock_guard lock(g_opener_mutex);
    opener = g_opener;
  }
  return opener ? opener(name) : OpenTermios(name);
}

}  // namespace snmp
