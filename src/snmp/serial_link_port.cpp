// The serial link's ports: termios devices through platform::SerialPort unless
// a test has put its own opener in place.
#include "snmp/serial_link_port.h"

#include <mutex>

#include "platform/serial.h"

namespace snmp {
namespace {

constexpr char kPortPrefix[] = "COM";
constexpr char kHardwarePortPath[] = "/dev/ttyS";

constexpr size_t kPortNameLength = sizeof kPortPrefix;  // "COM" and one digit

// COMn is the machine's hardware port ttyS<n-1>; empty for anything else.
std::string DevicePath(const std::string& name) {
  if (name.size() != kPortNameLength || !name.starts_with(kPortPrefix) || name.back() < '1' || name.back() > '9')
    return {};
  return kHardwarePortPath + std::to_string(name.back() - '1');
}



class TermiosLinkPort final : public SerialLinkPort {
 public:
  explicit TermiosLinkPort(std::unique_ptr<platform::SerialPort> port)
      : port_(std::move(port)), at_open_(port_->ReceivedLineEvents()) {}
  bool ApplyLinkSettings() override {
    platform::SerialSettings settings;
    settings.baud = kSerialLinkBaud;
    settings.data_bits = 8;
    settings.parity = platform::Parity::None;
    settings.stop_bits = 1;
    settings.rts_cts = true;  // CTS gates output; RTS follows input
    settings.xon_xoff = false;
    // The link wants 600-byte queues; a Linux tty's buffers have a size fixed
    // by the kernel, so there is nothing to apply.
    return port_->Apply(settings) == 0;
  }
  bool SendBreak(uint32_t ms) override { return port_->SendBreak(ms) == 0; }
  // A pseudo-terminal has no counters and therefore never reports a break.
  LineEvent LineEvents() override {
    const platform::LineCounters now = port_->ReceivedLineEvents();
    if (now.breaks > at_open_.breaks) return LineEvent::kBreak;
    return now.errors > at_open_.errors ? LineEvent::kLineError : LineEvent::kNone;
  }
  long Write(const uint8_t* data, size_t count) override {
    return static_cast<long>(
        port_->Write(data, count, kSerialWriteTotalMs + kSerialMsPerByte * static_cast<uint32_t>(count)));
  }
  long Read(uint8_t* buffer, size_t count) override {
    return port_->Read(buffer, count, kSerialReadTotalMs + kSerialMsPerByte * static_cast<uint32_t>(count),
                       kSerialReadIntervalMs);
  }
  void PurgeInput() override { port_->Purge(); }
  bool Close() override {
    port_.reset();
    return true;
  }

 private:
  std::unique_ptr<platform::SerialPort> port_;
  platform::LineCounters at_open_;
};

std::unique_ptr<SerialLinkPort> OpenTermios(const std::string& name) {
  const std::string path = DevicePath(name);
  return path.empty() ? nullptr : OpenTermiosLinkPort(path);
}

std::mutex g_opener_mutex;
SerialLinkOpener g_opener;

}  // namespace

void SetSerialLinkOpener(SerialLinkOpener opener) {
  std::lock_guard lock(g_opener_mutex);
  g_opener = std::move(opener);
}

std::unique_ptr<SerialLinkPort> OpenTermiosLinkPort(const std::string& device_path) {
  int error = 0;
  auto port = platform::SerialPort::Open(device_path, &error);
  // The device is the link's alone; DTR stays off (a pty has no DTR).
  if (port == nullptr || port->ClaimExclusive() != 0) return nullptr;
  port->SetDtr(false);
  return std::make_unique<TermiosLinkPort>(std::move(port));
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
