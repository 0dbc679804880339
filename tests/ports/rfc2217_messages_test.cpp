// The COM port control messages the client sends.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ports/rfc2217_messages.h"

namespace ports {
namespace {

TEST(Rfc2217Messages, OffersBaudLineAndFlow) {
  // Each offer is the Telnet WILL command (FF FB), first for option 0, binary transmission, then
  // for option 0x2C, the COM port option.
  EXPECT_EQ(OptionOffers(), (std::vector<Bytes>{{0xFF, 0xFB, 0x00}, {0xFF, 0xFB, 0x2C}}));
  // Subnegotiations are framed as FF FA 2C, payload, FF F0; SET-BAUDRATE (1) carries the rate as
  // four big-endian bytes, so 9600 is 00 00 25 80 and 115200 is 00 01 C2 00.
  EXPECT_EQ(BaudRateMessage(9600), (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0}));
  EXPECT_EQ(BaudRateMessage(115200),
            (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x01, 0xC2, 0x00, 0xFF, 0xF0}));
  EXPECT_EQ(BaudRateMessage(0x0001FF00),
            (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0xFF, 0xF0}))
      << "a 0xFF in the rate is doubled";

  // Line control yields three messages in stop size (4), parity (3), data size (2) order; {0, 0,
  // 8} becomes one stop bit, no parity (1) and 8 data bits.
  EXPECT_EQ(LineControlMessages({0, 0, 8}),
            (std::vector<Bytes>{{0xFF, 0xFA, 0x2C, 0x04, 0x01, 0xFF, 0xF0},
                                {0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0},
                                {0xFF, 0xFA, 0x2C, 0x02, 0x08, 0xFF, 0xF0}}));
  // 1.5 stop bits is SET-STOPSIZE 3, 2 stop bits is 2; even parity is 3.
  EXPECT_EQ(LineControlMessages({1, 2, 7})[0], (Bytes{0xFF, 0xFA, 0x2C, 0x04, 0x03, 0xFF, 0xF0}));
  EXPECT_EQ(LineControlMessages({2, 2, 7})[0], (Bytes{0xFF, 0xFA, 0x2C, 0x04, 0x02, 0xFF, 0xF0}));
  EXPECT_EQ(LineControlMessages({2, 2, 7})[1], (Bytes{0xFF, 0xFA, 0x2C, 0x03, 0x03, 0xFF, 0xF0}));

  struct FlowCase {
    uint32_t handshake, replace;
    std::optional<uint8_t> control;
  };
  // The pairs the pty driver reports for none, XON/XOFF and hardware map to SET-CONTROL values 1,
  // 2 and 3; extra 0x100 bits in both masks still give 3, while a mixed pair gives no message.
  for (const FlowCase& c : {FlowCase{0x01, 0x40, 1}, FlowCase{0x01, 0x43, 2},
                            FlowCase{0x09, 0x80, 3}, FlowCase{0x109, 0x180, 3},
                            FlowCase{0x09, 0x40, std::nullopt}, FlowCase{0x01, 0x41, std::nullopt}}) {
    auto message = FlowControlMessage({c.handshake, c.replace, 0, 0});
    SCOPED_TRACE(testing::Message() << std::hex << c.handshake << "/" << c.replace);
    ASSERT_EQ(message.has_value(), c.control.has_value());
    if (c.control) {
      EXPECT_EQ(*message, (Bytes{0xFF, 0xFA, 0x2C, 0x05, *c.control, 0xFF, 0xF0}));
    }
  }
}

}  // namespace
}  // namespace ports
