// IPX and serial address texts.
#include <gtest/gtest.h>

#include "snmp/ipx_address.h"
#include "snmp_test_support.h"

using namespace snmp_test;

namespace {

// Each accepted text gives twelve bytes: four of network and six of node, then the two socket
// bytes 90 0F that every accepted case ends with; either ':' or '-' separates the parts.
TEST(IpxAddressTest, ParseTable) {
  const struct {
    const char* text;
    bool ok;
    const char* bytes;  // network, node, socket
  } cases[] = {
      {"0000abcd:00a0b1c2d3e4", true, "00 00 AB CD 00 A0 B1 C2 D3 E4 90 0F"},
      {"0000ABCD-00A0B1C2D3E4", true, "00 00 AB CD 00 A0 B1 C2 D3 E4 90 0F"},
      {"00ab-0000000001", true, "00 00 00 AB 00 00 00 00 00 01 90 0F"},  // short parts are right-aligned
      {"abc-00000000001", true, "00 00 AB C0 00 00 00 00 00 10 90 0F"},  // odd parts end in a zero half-byte
      {"1-2:0000000000", false, nullptr},                               // '-' wins: the node holds a ':'
      {"0000abc-000001", true, nullptr},
      {"000abcd00a0b", false, nullptr},          // no separator
      {"0000ab-0001", false, nullptr},           // 11 characters
      {"0000abcd-00a0b1c2d3e4f", false, nullptr},  // 22 characters
      {"000000abc-0000000001", false, nullptr},  // network of 9 digits
      {"0-00a0b1c2d3e4f5a", false, nullptr},     // node of 13 digits
      {"0000abcg-00a0b1c2d3e4", false, nullptr},  // not hexadecimal
  };
  // The address is zeroed for each case, and cases with a null byte string check only the result.
  for (const auto& c : cases) {
    std::array<uint8_t, 12> address{};
    EXPECT_EQ(snmp::ParseIpxAddress(c.text, address), c.ok) << c.text;
    if (c.ok && c.bytes != nullptr) {
      EXPECT_EQ(ToHex(Bytes(address.begin(), address.end())), c.bytes) << c.text;
    }
  }
}

TEST(IpxAddressTest, FormatIsUpperCaseAndRefusesZero) {
  std::array<uint8_t, 12> address{};
  ASSERT_TRUE(snmp::ParseIpxAddress("1a2b3c4d-0a0b0c0d0e0f", address));
  char text[22];
  // The text is 21 characters plus a terminator: each byte as two upper-case hex digits, with '-'
  // after the network.
  EXPECT_TRUE(snmp::FormatIpxAddress(address, text));
  EXPECT_STREQ(text, "1A2B3C4D-0A0B0C0D0E0F");
  // An all-zero address is refused, yet the buffer is still filled with the zero text.
  EXPECT_FALSE(snmp::FormatIpxAddress({}, text));
  EXPECT_STREQ(text, "00000000-000000000000");
}

class IpxEntityTest : public SnmpFixture {};

TEST_F(IpxEntityTest, NoIpxSocketsOnLinux) {
  // The IPX text does make an entity, so the failures below come from the transport, not from the
  // address.
  const HSNMP_ENTITY agent = SnmpStrToEntity(session(), "0000ABCD-00A0B1C2D3E4");
  ASSERT_NE(agent, 0u);
  char text[21];
  EXPECT_EQ(SnmpEntityToStr(agent, sizeof text, text), 0u) << "needs 22 bytes";
  // The truncation is read with handle 0, while the send and register errors are read through the
  // session.
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OUTPUT_TRUNCATED);
  const HSNMP_VBL vbl = SnmpCreateVbl(session(), nullptr, nullptr);
  const HSNMP_PDU pdu = SnmpCreatePdu(session(), SNMP_PDU_GET, 0, 0, 0, vbl);
  EXPECT_EQ(SnmpSendMsg(session(), 0, agent, Community("public"), pdu), 0);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_TL_NOT_INITIALIZED);
  EXPECT_EQ(SnmpRegister(session(), agent, 0, 0, nullptr, 1), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_TL_NOT_AVAILABLE);
}

TEST(SerialAddressTest, ShortNameIsCutAndReported) {
  // This test starts and cleans up the library itself instead of using the fixture.
  ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), 1u);
  const HSNMP_SESSION session = SnmpOpen(nullptr, 0);
  const HSNMP_ENTITY port = SnmpStrToEntity(session, "COM7:");
  char text[8] = "xxxxxxx";
  // With room for three bytes, the call writes COM with no terminator and returns 0.
  EXPECT_EQ(SnmpEntityToStr(port, 3, text), 0u);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OUTPUT_TRUNCATED);
  EXPECT_EQ(std::string(text, 3), "COM");
  SnmpCleanup();
}

}  // namespace
