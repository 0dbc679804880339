#pragma once
// The access-server side of the telnet COM port control option (RFC 2217): a
// byte filter with no I/O. Feed it what the client sent; it hands data bytes to
// the serial line, answers option negotiation and COM-PORT-OPTION commands
// through the client sink, and keeps the line settings it was given.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "telnet/telnet_codes.h"
#include "telnet/telnet_parser.h"

namespace devsim {

// Line settings as a serial port keeps them, in RFC 2217's own values.
struct LineSettings {
  uint32_t baudRate = 9600;
  uint8_t dataSize = 8;
  uint8_t parity = telnet::kParityNone;
  uint8_t stopSize = telnet::kStopsize1;
  uint8_t flow = telnet::kControlNoFlow;
  uint8_t inboundFlow = telnet::kInboundNone;
  bool dtr = true;
  bool rts = true;
  bool breakOn = false;
};

// "baud 9600 data 8 parity none stop 1 flow none dtr on rts on break off"
std::string DescribeLineSettings(const LineSettings& settings);

class Rfc2217Server : private telnet::Sink {
 public:
  using Bytes = std::span<const uint8_t>;
  struct Sink {
    std::function<void(Bytes)> toSerial;  // data the client sent
    std::function<void(Bytes)> toClient;  // answers, already telnet-framed
    std::function<void(uint8_t)> purge;   // PURGE-DATA value 1, 2 or 3
  };

  explicit Rfc2217Server(Sink sink);

  void Feed(Bytes bytes);
  const LineSettings& Settings() const { return settings_; }
  // A new connection starts from the settings the port already has.
  void Restore(const LineSettings& settings) { settings_ = settings; }
  // The client asked us to stop sending (FLOWCONTROL-SUSPEND).
  bool Suspended() const { return suspended_; }

  // Serial data framed for the client: every 0xFF doubled.
  static std::vector<uint8_t> Escape(Bytes data);

 private:
  // telnet::Sink
  void Data(const uint8_t* data, size_t count) override;
  void Command(const uint8_t* command, size_t count) override;

  void Negotiate(uint8_t verb, uint8_t option);
  void Subnegotiation();
  uint8_t SetControl(uint8_t value);
  void Answer(uint8_t command, Bytes value);
  void Answer(uint8_t command, uint8_t value) { Answer(command, Bytes(&value, 1)); }
  void FlushData();

  Sink sink_;
  LineSettings settings_;
  telnet::Parser parser_;
  std::vector<uint8_t> data_;
  std::vector<uint8_t> subneg_;
  bool serverWill_[256] = {};
  bool clientWill_[256] = {};
  bool suspended_ = false;
  uint8_t lineStateMask_ = 0;
  uint8_t modemStateMask_ = 0xFF;
};

}  // namespace devsim
