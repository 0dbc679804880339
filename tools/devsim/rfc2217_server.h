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

namespace devsim {

namespace telnet {
inline constexpr uint8_t kSe = 240;    // end of subnegotiation
inline constexpr uint8_t kSb = 250;    // start of subnegotiation
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kIac = 255;   // interpret as command
inline constexpr uint8_t kBinary = 0;  // TRANSMIT-BINARY (RFC 856)
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kComPortOption = 44;
}  // namespace telnet

namespace rfc2217 {
// Client-to-server command codes; the server answers with code + 100.
inline constexpr uint8_t kSignature = 0;
inline constexpr uint8_t kSetBaudRate = 1;
inline constexpr uint8_t kSetDataSize = 2;
inline constexpr uint8_t kSetParity = 3;
inline constexpr uint8_t kSetStopSize = 4;
inline constexpr uint8_t kSetControl = 5;
inline constexpr uint8_t kNotifyLineState = 6;
inline constexpr uint8_t kNotifyModemState = 7;
inline constexpr uint8_t kFlowControlSuspend = 8;
inline constexpr uint8_t kFlowControlResume = 9;
inline constexpr uint8_t kSetLineStateMask = 10;
inline constexpr uint8_t kSetModemStateMask = 11;
inline constexpr uint8_t kPurgeData = 12;
inline constexpr uint8_t kServerOffset = 100;

// SET-CONTROL values.
inline constexpr uint8_t kRequestFlow = 0;
inline constexpr uint8_t kFlowNone = 1;
inline constexpr uint8_t kFlowXonXoff = 2;
inline constexpr uint8_t kFlowHardware = 3;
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

// PARITY values.
inline constexpr uint8_t kParityNone = 1;
inline constexpr uint8_t kParitySpace = 5;
// STOPSIZE values: 1, 2, and 3 for 1.5 stop bits.
inline constexpr uint8_t kStopOne = 1;
inline constexpr uint8_t kStopOneAndHalf = 3;
}  // namespace rfc2217

// Line settings as a serial port keeps them, in RFC 2217's own values.
struct LineSettings {
  uint32_t baudRate = 9600;
  uint8_t dataSize = 8;
  uint8_t parity = rfc2217::kParityNone;
  uint8_t stopSize = rfc2217::kStopOne;
  uint8_t flow = rfc2217::kFlowNone;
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
