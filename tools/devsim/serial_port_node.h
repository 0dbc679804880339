#pragma once
// One serial port of a simulated device: a raw TCP listener, an RFC 2217
// listener, at most one client connection at a time, and the serial line
// behind it (an echo, or a pseudo-terminal a test can play the device on).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "byte_outlet.h"
#include "platform/event_loop.h"
#include "rfc2217_server.h"

namespace devsim {

class SerialPortNode {
 public:
  // ptyPath empty: the line echoes what it receives.
  SerialPortNode(platform::EventLoop& loop, uint16_t rawPort, uint16_t rfc2217Port, std::string ptyPath);
  ~SerialPortNode();
  SerialPortNode(const SerialPortNode&) = delete;
  SerialPortNode& operator=(const SerialPortNode&) = delete;

  // Listens at address (unless connections are refused); empty or an error.
  std::string Open(uint32_t address);
  // Closes the listeners and resets a connection (power off).
  void Close();

  // Faults: refused connections (no listener), reset after n received bytes.
  void SetRefuse(bool refuse);
  void SetResetAfter(uint64_t bytes) { resetAfter_ = bytes; }
  // Each new connection starts from the default line settings, as device
  // servers do that do not keep a client's settings.
  void SetDefaultsOnConnect(bool on) { defaultsOnConnect_ = on; }

  // "raw 9100 rfc2217 9200 connected rfc2217 rx 5 tx 5 baud 9600 ..."
  std::string Report() const;

 private:
  std::string Listen();
  void Accept(int listener, bool rfc2217);
  void OnClientEvent(uint32_t events);
  void OnClientData(std::span<const uint8_t> bytes);
  void ToSerial(std::span<const uint8_t> bytes);
  void FromSerial(std::span<const uint8_t> bytes);
  void DropClient(bool reset);
  std::string OpenPty();
  void OnPtyEvent(uint32_t events);

  platform::EventLoop& loop_;
  uint16_t rawPort_, rfc2217Port_;
  std::string ptyPath_;
  uint32_t address_ = 0;
  bool open_ = false;
  int rawListener_ = -1, rfc2217Listener_ = -1;
  int client_ = -1;
  bool clientRfc2217_ = false;
  ByteOutlet toClient_;
  std::unique_ptr<Rfc2217Server> telnet_;
  std::vector<uint8_t> held_;  // line output held while the client has suspended it
  LineSettings settings_;  // kept across connections, as a real port keeps them
  int ptyMaster_ = -1, ptySlave_ = -1;
  ByteOutlet toPty_;
  bool refuse_ = false;
  bool defaultsOnConnect_ = false;
  uint64_t resetAfter_ = 0;
  uint64_t connectionBytes_ = 0;
  uint64_t connectionCount_ = 0;
  uint64_t rxBytes_ = 0;  // data bytes from clients to the line
  uint64_t txBytes_ = 0;  // data bytes from the line to clients
};

}  // namespace devsim
