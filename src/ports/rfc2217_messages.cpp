/*
 * Builds the telnet COM port control (RFC 2217) messages that a client sends: the option offers,
 * the baud rate, the framing and the flow control. Each setting becomes an IAC SB COM-PORT-OPTION
 * subnegotiation whose value bytes are escaped and which ends in IAC SE. Framing and flow settings
 * arrive in the serial driver's encoding and are mapped to the option's codes here.
 */
#include "ports/rfc2217_messages.h"

#include "telnet/telnet_codes.h"
#include "telnet/telnet_parser.h"

namespace ports {
namespace {

using namespace telnet;

// Stop-bit codes of SERIAL_LINE_CONTROL mapped to SET-STOPSIZE values.
constexpr uint8_t kLineStop1 = 0;
constexpr uint8_t kLineStop15 = 1;
constexpr uint8_t kLineStop2 = 2;

// Low bytes of the handshake and flow-replace masks of the three flow modes.
struct FlowMode {
  uint8_t replace;
  uint8_t handshake;
  uint8_t control;
};
// A flow mode is recognised only when both the replace and handshake bytes match one row together;
// a pair that matches no row yields no message.
constexpr FlowMode kFlowModes[] = {
    {kReplaceRtsControl, kHandshakeDtrControl, kControlNoFlow},
    {kReplaceRtsControl | kReplaceAutoTransmit | kReplaceAutoReceive, kHandshakeDtrControl,
     kControlXonXoff},
    {kReplaceRtsHandshake, kHandshakeDtrControl | kHandshakeCtsHandshake, kControlHardware},
};

Bytes Subnegotiation(uint8_t command, const uint8_t* value, size_t count) {
  Bytes message{kIac, kSb, kComPortOption, command};
  telnet::AppendEscaped(value, count, message);
  message.push_back(kIac);
  message.push_back(kSe);
  return message;
}

Bytes Subnegotiation(uint8_t command, uint8_t value) { return Subnegotiation(command, &value, 1); }

// Any stop-bit code other than 1.5 or 2, known or unknown, is sent as one stop bit.
uint8_t StopsizeOf(uint8_t stop_bits) {
  switch (stop_bits) {
    case kLineStop15: return kStopsize15;
    case kLineStop2: return kStopsize2;
    case kLineStop1:
    default: return kStopsize1;
  }
}

}  // namespace

std::vector<Bytes> OptionOffers() {
  return {{kIac, kWill, kTransmitBinary}, {kIac, kWill, kComPortOption}};
}

Bytes BaudRateMessage(uint32_t baud) {
  // Most significant byte first; for example, 9600 is 0x00002580 and is sent as 00 00 25 80.
  const uint8_t value[] = {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16),
                           static_cast<uint8_t>(baud >> 8), static_cast<uint8_t>(baud)};
  return Subnegotiation(kSetBaudrate, value, sizeof value);
}

std::vector<Bytes> LineControlMessages(const LineControl& line) {
  // The driver's parity codes count from 0 and the option's count from 1, hence the +1: no parity,
  // code 0, is sent as 1.
  return {Subnegotiation(kSetStopsize, StopsizeOf(line.stop_bits)),
          Subnegotiation(kSetParity, static_cast<uint8_t>(line.parity + 1)),
          Subnegotiation(kSetDatasize, line.word_length)};
}

std::optional<Bytes> FlowControlMessage(const FlowControl& flow) {
  // Only the low bytes are compared, so any higher bits of the masks are ignored.
  const auto replace = static_cast<uint8_t>(flow.flow_replace);
  const auto handshake = static_cast<uint8_t>(flow.handshake);
  for (const FlowMode& mode : kFlowModes) {
    if (mode.replace == replace && mode.handshake == handshake)
      return Subnegotiation(kSetControl, mode.control);
  }
  return std::nullopt;
}

}  // namespace ports
