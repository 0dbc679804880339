#pragma once
// The bytes a COM port control client sends: the option offers, the line
// settings as subnegotiations, and data with every IAC doubled.

#include <cstdint>
#include <optional>
#include <vector>

#include "ports/driver_control.h"

namespace ports {

using Bytes = std::vector<uint8_t>;

// IAC WILL TRANSMIT-BINARY and IAC WILL COM-PORT-OPTION, one message each.
std::vector<Bytes> OptionOffers();
// IAC SB COM-PORT-OPTION SET-BAUDRATE <rate, most significant byte first> IAC SE.
// A 0xFF among the rate's bytes is doubled so the server reads the rate intact.
Bytes BaudRateMessage(uint32_t baud);
// SET-STOPSIZE, SET-PARITY and SET-DATASIZE, in that order, one message each.
std::vector<Bytes> LineControlMessages(const LineControl& line);
// SET-CONTROL for the three flow-control modes; nothing for any other masks.
std::optional<Bytes> FlowControlMessage(const FlowControl& flow);

}  // namespace ports
