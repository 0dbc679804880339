#pragma once
// Telnet (RFC 854/855/856/858) and COM port control option (RFC 2217) codes,
// each named once with the RFC's words; the ports' client and the simulator's
// server both use them.

#include <cstdint>

namespace telnet {

inline constexpr uint8_t kIac = 0xFF;   // interpret as command
inline constexpr uint8_t kSe = 0xF0;    // end of subnegotiation parameters
inline constexpr uint8_t kNop = 0xF0;   // lowest of the two-byte commands (SE..GA)
inline constexpr uint8_t kGa = 0xF9;    // go ahead: highest of the two-byte commands
inline constexpr uint8_t kSb = 0xFA;    // subnegotiation of the indicated option follows
inline constexpr uint8_t kWill = 0xFB;  // sender wants to / will perform the option
inline constexpr uint8_t kWont = 0xFC;  // sender refuses to perform the option
inline constexpr uint8_t kDo = 0xFD;    // sender asks the other side to perform the option
inline constexpr uint8_t kDont = 0xFE;  // sender asks the other side to stop the option

inline constexpr uint8_t kTransmitBinary = 0x00;  // TRANSMIT-BINARY option (RFC 856)
inline constexpr uint8_t kSuppressGoAhead = 3;    // SUPPRESS-GO-AHEAD option (RFC 858)
inline constexpr uint8_t kComPortOption = 0x2C;   // COM-PORT-OPTION (RFC 2217)

// COM-PORT-OPTION commands, client to server; the server answers each with
// its code + kServerOffset.
inline constexpr uint8_t kSignature = 0;
inline constexpr uint8_t kSetBaudrate = 1;
inline constexpr uint8_t kSetDatasize = 2;
inline constexpr uint8_t kSetParity = 3;
inline constexpr uint8_t kSetStopsize = 4;
inline constexpr uint8_t kSetControl = 5;
inline constexpr uint8_t kNotifyLineState = 6;
inline constexpr uint8_t kNotifyModemState = 7;
inline constexpr uint8_t kFlowControlSuspend = 8;
inline constexpr uint8_t kFlowControlResume = 9;
inline constexpr uint8_t kSetLineStateMask = 10;
inline constexpr uint8_t kSetModemStateMask = 11;
inline constexpr uint8_t kPurgeData = 12;
inline constexpr uint8_t kServerOffset = 100;

// SET-PARITY values: none, odd, even, mark, space.
inline constexpr uint8_t kParityNone = 1;
inline constexpr uint8_t kParitySpace = 5;

// SET-STOPSIZE values.
inline constexpr uint8_t kStopsize1 = 1;
inline constexpr uint8_t kStopsize2 = 2;
inline constexpr uint8_t kStopsize15 = 3;

// SET-CONTROL values.
inline constexpr uint8_t kRequestFlow = 0;
inline constexpr uint8_t kControlNoFlow = 1;  // outbound flow control: none
inline constexpr uint8_t kControlXonXoff = 2;
inline constexpr uint8_t kControlHardware = 3;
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

}  // namespace telnet
