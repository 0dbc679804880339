// Values of CSnmpVarBind: the display text and the getters' codes.

#include <gtest/gtest.h>

#include <array>

#include "snmpmgr/result_codes.h"
#include "snmpmgr/snmp_varbind.h"

namespace snmpmgr {
namespace {

// Each case starts on a fresh var bind. A value made only of printable bytes or white space comes
// back unchanged. Any other byte turns the whole value into uppercase hex pairs separated by
// single spaces.
TEST(VarBindDisplayText, PrintableBytesShowAsTextOthersAsHexCutAt341Bytes) {
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    std::string want;
  };
  std::vector<uint8_t> long_binary(400, 0xAB);
  std::string long_hex;
  // The expected text is kMaxHexDisplayBytes "AB" pairs with no leading space. The 400-byte input
  // is longer than that, so the display must stop at the limit.
  for (size_t i = 0; i < CSnmpVarBind::kMaxHexDisplayBytes; ++i) long_hex += i ? " AB" : "AB";
  const Case cases[] = {
      {"letters", {'A', 'B', 'C'}, "ABC"},
      {"white space counts as printable", {'a', '\t', 'b', '\r', '\n'}, "a\tb\r\n"},
      {"one control byte makes all hex", {0x01, 0x02, 0xFF}, "01 02 FF"},
      {"a trailing NUL is not printable", {'O', 'K', 0x00}, "4F 4B 00"},
      {"empty", {}, ""},
      {"binary beyond 341 bytes is cut", long_binary, long_hex},
  };
  for (const Case& c : cases) {
    CSnmpVarBind vb;
    vb.SetOctets(c.bytes);
    std::string text;
    EXPECT_EQ(vb.GetDisplayText(text), kSnmpOk) << c.why;
    EXPECT_EQ(text, c.want) << c.why;
  }
}

// A getter for a syntax other than the one held returns kWrongSyntax. A buffer that is too short,
// or an OID that holds nothing, returns kBufferTooSmall.
TEST(VarBindGetters, AnotherSyntaxGives3152AShortBufferOrMissingValue3153) {
  CSnmpVarBind number;
  number.SetInteger(-5);
  int32_t n = 0;
  uint32_t u = 0;
  std::string text;
  EXPECT_EQ(number.GetInteger(n), kSnmpOk);
  EXPECT_EQ(n, -5);
  EXPECT_EQ(number.GetUnsigned(u), kWrongSyntax);
  EXPECT_EQ(number.GetDisplayText(text), kWrongSyntax);

  CSnmpVarBind octets;
  octets.SetText("abcd");
  std::array<uint8_t, 3> small{};
  size_t length = 0;
  // "abcd" is 4 bytes and the buffer holds 3. The call fails but still reports 4, so a caller
  // learns the size it needs.
  EXPECT_EQ(octets.GetOctets(small, length), kBufferTooSmall);
  EXPECT_EQ(length, 4u) << "the length is the value's";
  EXPECT_EQ(octets.GetIpAddress(small, length), kWrongSyntax);

  CSnmpVarBind oid;
  // An empty CSnmpOid does not give kSnmpOk with empty text; it gives kBufferTooSmall.
  oid.SetOid(CSnmpOid());
  EXPECT_EQ(oid.GetOidText(text), kBufferTooSmall) << "no OID held";
  oid.SetOid(CSnmpOid("1.3.6.1.4.1"));
  EXPECT_EQ(oid.GetOidText(text), kSnmpOk);
  EXPECT_EQ(text, "1.3.6.1.4.1");

  CSnmpVarBind reset;
  reset.SetText("x");
  // SetNull replaces the octet string set just before, so the syntax follows the last setter.
  reset.SetNull();
  EXPECT_EQ(reset.syntax(), SNMP_SYNTAX_NULL);
}

TEST(SnmpOid, AppendsTextAndNumbersThroughTheDottedForm) {
  CSnmpOid oid("1.3.6.1.4.1.32473");
  // Append takes a dotted fragment with its leading dot as well as a single number (next line),
  // and both join the same dotted form.
  oid.Append(".6.2.3.2.1.16");
  oid.Append(2);
  EXPECT_EQ(oid.ToString(), "1.3.6.1.4.1.32473.6.2.3.2.1.16.2");
  CSnmpOid copy = oid;
  EXPECT_TRUE(copy == oid);
  copy.Assign("1.3");
  EXPECT_FALSE(copy == oid);
}

}  // namespace
}  // namespace snmpmgr
