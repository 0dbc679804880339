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

#include "ports/telnet_codes.h"

namespace devsim {

// The codes the program's RFC 2217 client uses are named once, in its own
// header; the ones only a server needs follow.
namespace telnet = ports::telnet;

namespace rfc2217 {
inline constexpr uint8_t kSuppressGoAhead = 3;  // telnet SUPPRESS-GO-AHEAD option (RFC 858)

// Client-to-server COM-PORT-OPTION commands besides the five SET commands;
// the server answers every command with its code + 100.
inline constexpr uint8_t kSignature = 0;
inline constexpr uint8_t kNotifyLineState = 6;
inline constexpr uint8_t kNotifyModemState = 7;
inline constexpr uint8_t kFlowControlSuspend = 8;
inline constexpr uint8_t kFlowControlResume = 9;
inline constexpr uint8_t kSetLineStateMask = 10;
inline constexpr uint8_t kSetModemStateMask = 11;
inline constexpr uint8_t kPurgeData = 12;
inline constexpr uint8_t kServerOffset = 100;

// SET-CONTROL values besides the three outbound flow controls.
inline constexpr uint8_t kRequestFlow = 0;
inline constexpr uint8_t kRequestBreak = 4;
inline constexpr uint8_t kBreakOn = 5;
inline constexpr uint8_t kBreakOff = 6;
inline constexpr uint8_t kRequestDtr = 7;
inline constexpr uint8_t kDtrOn = 8;
inline constexpr uint8_t kDtrOff = 9;
inline constexpr uint8_t kRequestRts = 10;
inline constexpr uint8_t kRtsOn = 11;
inline constexpr uint8_t kRtsOff = 12;
inline constexpr uint8_t kRequestInboundFlow = 13;
inline constexpr uint8_t kInboundNone = 14;
inline constexpr uint8_t kInboundXonXoff = 15;
inline constexpr uint8_t kInboundHardware = 16;
inline constexpr uint8_t kFlowDcd = 17;
inline constexpr uint8_t kInboundDtr = 18;
inline constexpr uint8_t kFlowDsr = 19;

// SET-PARITY values: none, odd, even, mark, space.
inline constexpr uint8_t kParityNone = 1;
inline constexpr uint8_t kParitySpace = 5;
}  // namespace rfc2217

// Line settings as a serial port keeps them, in RFC 2217's own values.
struct LineSettings {
  uint32_t baudRate = 9600;
  uint8_t dataSize = 8;
  uint8_t parity = rfc2217::kParityNone;
  uint8_t stopSize = telnet::kStopsize1;
  uint8_t flow = telnet::kControlNoFlow;
  uint8_t inboundFlow = rfc2217::kInboundNone;
  bool dtr = true;
  bool rts = true;
  bool breakOn = false;
};

// "baud 9600 data 8 parity none stop 1 flow none dtr on rts on break off"
std::string DescribeLineSettings(const LineSettings& settings);

class Rfc2217Server {
 public:
  using Bytes = std::span<const uint8_t>;
  struct Sink {
    std::function<void(Bytes)> toSerial;  // data the client sent
    std::function<void(Bytes)> toClient;  // answers, already telnet-framed
    std::function<void(uint8_t)> purge;   // PURGE-DATA value 1, 2 or 3
  };

  explicit Rfc2217Server(Sink sink) : sink_(std::move(sink)) {}

  void Feed(Bytes bytes);
  const LineSettings& Settings() const { return settings_; }
  // A new connection starts from the settings the port already has.
  void Restore(const LineSettings& settings) { settings_ = settings; }
  // The client asked us to stop sending (FLOWCONTROL-SUSPEND).
  bool Suspended() const { return suspended_; }

  // Serial data framed for the client: every 0xFF doubled.
  static std::vector<uint8_t> Escape(Bytes data);

 private:
  enum class State { Data, Iac, Option, Subneg, SubnegIac };

  void Negotiate(uint8_t verb, uint8_t option);
  void Subnegotiation();
  uint8_t SetControl(uint8_t value);
  void Answer(uint8_t command, Bytes value);
  void Answer(uint8_t command, uint8_t value) { Answer(command, Bytes(&value, 1)); }
  void FlushData();

  Sink sink_;
  LineSettings settings_;
  State state_ = State::Data;
  uint8_t verb_ = 0;
  std::vector<uint8_t> data_;
  std::vector<uint8_t> subneg_;
  bool serverWill_[256] = {};
  bool clientWill_[256] = {};
  bool suspended_ = false;
  uint8_t lineStateMask_ = 0;
  uint8_t modemStateMask_ = 0xFF;
};

}  // namespace devsim
