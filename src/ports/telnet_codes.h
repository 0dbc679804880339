#pragma once
// Telnet (RFC 854/855/856) and COM port control option (RFC 2217) codes, each
// named once with the RFC's words.

#include <cstdint>

namespace ports::telnet {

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
inline constexpr uint8_t kComPortOption = 0x2C;   // COM-PORT-OPTION (RFC 2217)

// COM-PORT-OPTION commands, client to server.
inline constexpr uint8_t kSetBaudrate = 1;
inline constexpr uint8_t kSetDatasize = 2;
inline constexpr uint8_t kSetParity = 3;
inline constexpr uint8_t kSetStopsize = 4;
inline constexpr uint8_t kSetControl = 5;

// SET-STOPSIZE values.
inline constexpr uint8_t kStopsize1 = 1;
inline constexpr uint8_t kStopsize2 = 2;
inline constexpr uint8_t kStopsize15 = 3;

// SET-CONTROL values for outbound flow control.
inline constexpr uint8_t kControlNoFlow = 1;
inline constexpr uint8_t kControlXonXoff = 2;
inline constexpr uint8_t kControlHardware = 3;

}  // namespace ports::telnet
