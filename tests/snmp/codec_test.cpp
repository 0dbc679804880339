// The BER codec through SnmpEncodeMsg and SnmpDecodeMsg: exact encodings,
// every decode limit and error, and the SNMPv1 trap rewrite.
#include <gtest/gtest.h>

#include "ber_builder.h"
#include "snmp_test_support.h"

using namespace snmp_test;

namespace {

class CodecTest : public SnmpFixture {};

bool EndsWith(const Bytes& bytes, const Bytes& tail) {
  return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - tail.size());
}

// The expected bytes add up as follows: version 02 01 00 is 3 bytes, community 04 06 "public" is
// 8, and the A0 PDU is 2 + 25. That gives 38 = 0x26 for the outer SEQUENCE. The PDU's 25 = 0x19 is
// three 3-byte INTEGERs (request id 2, error status 0, error index 0) plus the 16-byte varbind
// list.
TEST_F(CodecTest, GetRequestEncodesExactly) {
  const Bytes encoded = Encode(SNMP_PDU_GET, 2, {{Oid{1, 3, 6, 1, 2, 1, 1, 5, 0}, Null()}}, "public");
  EXPECT_EQ(ToHex(encoded), ToHex(Hex("30 26 02 01 00 04 06 70 75 62 6C 69 63 A0 19 02 01 02 02 01 00 02 01 00"
                                      "30 0E 30 0C 06 08 2B 06 01 02 01 01 05 00 05 00")));
}

// The value is the last item in the encoded message, so each case only checks that the encoding
// ends with the value's own TLV. For example, Gauge32 0xFFFFFFFF needs five bytes, because FF FF
// FF FF alone has its high bit set and would read back as -1.
TEST_F(CodecTest, ValuesEncodeMinimally) {
  Bytes s127(127, 'x'), s128(128, 'x'), s300(300, 'x'), ip{10, 0, 0, 5}, bits{0xA0};
  smiVALUE c64 = Null(SNMP_SYNTAX_CNTR64);
  // Here the high half is 1 and the low half is 0x80000000. The lead byte 01 already has its high
  // bit clear, so the value takes five bytes and needs no leading 00.
  c64.value.hNumber = {0x1, 0x80000000};
  smiVALUE bit_value = Octets(SNMP_SYNTAX_BITS, bits);
  bit_value.value.string.len = 3;  // three bits used: five unused in the byte
  // Each row names the case, gives the value to encode and the bytes the message must end with.
  const struct {
    const char* what;
    smiVALUE value;
    Bytes tail;
  } cases[] = {
      {"INTEGER -1", Int(-1), Hex("02 01 FF")},
      {"INTEGER 128 needs a leading zero", Int(128), Hex("02 02 00 80")},
      {"INTEGER minimum", Int(INT32_MIN), Hex("02 04 80 00 00 00")},
      {"INTEGER 0", Int(0), Hex("02 01 00")},
      {"Gauge32 max gets a leading zero", Unsigned(SNMP_SYNTAX_GAUGE32, 0xFFFFFFFF), Hex("42 05 00 FF FF FF FF")},
      {"TimeTicks 0", Unsigned(SNMP_SYNTAX_TIMETICKS, 0), Hex("43 01 00")},
      {"Counter64 over both halves", c64, Hex("46 05 01 80 00 00 00")},
      {"IpAddress", Octets(SNMP_SYNTAX_IPADDR, ip), Hex("40 04 0A 00 00 05")},
      {"BITS: unused-bit count first", bit_value, Hex("03 02 05 A0")},
      {"noSuchInstance is empty", Null(SNMP_SYNTAX_NOSUCHINSTANCE), Hex("81 00")},
      {"length 127 is one byte", Octets(SNMP_SYNTAX_OCTETS, s127), Cat({Hex("04 7F"), s127})},
      {"length 128 is 81 80", Octets(SNMP_SYNTAX_OCTETS, s128), Cat({Hex("04 81 80"), s128})},
      {"length 300 is 82 01 2C", Octets(SNMP_SYNTAX_OCTETS, s300), Cat({Hex("04 82 01 2C"), s300})},
  };
  for (const auto& c : cases) {
    const Bytes encoded = Encode(SNMP_PDU_SET, 7, {{Oid{1, 3, 6, 1}, c.value}});
    // The full hex dump goes into the failure message so a wrong length or tag can be seen in
    // place.
    EXPECT_TRUE(EndsWith(encoded, c.tail)) << c.what << ": " << ToHex(encoded);
  }
}

// Each failed encode returns no bytes, and the reason is read back as the session's last error
// right after the call.
TEST_F(CodecTest, EncodeFailures) {
  EXPECT_TRUE(Encode(SNMP_PDU_GET, 2, {{Oid{1}, Null()}}).empty());
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_OID_INVALID) << "an OID of one sub-identifier cannot be encoded";

  // 1400 bytes of content plus the varbind, PDU and message headers passes the 1408-byte limit
  // named in the message.
  Bytes big(1400, 'x');
  EXPECT_TRUE(Encode(SNMP_PDU_SET, 2, {{Oid{1, 3}, Octets(SNMP_SYNTAX_OCTETS, big)}}).empty());
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_OUTPUT_TRUNCATED) << "more than 1408 bytes";

  EXPECT_TRUE(Encode(0x99, 2, {{Oid{1, 3}, Null()}}).empty());
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_MESSAGE_INVALID) << "unknown PDU type";

  // The PDU is created with a zero varbind-list handle.
  EXPECT_TRUE(EncodePdu(SnmpCreatePdu(session(), SNMP_PDU_GET, 2, 0, 0, 0)).empty());
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_ALLOC_ERROR) << "a PDU without a valid list";
}

TEST_F(CodecTest, DecodeTable) {
  const Bytes null_vb = VarBind(SysName0(), Hex("05 00"));
  Bytes vbs32;
  // This repeats the same NULL varbind 32 times to reach the largest accepted list; vbs33 adds one
  // more to cross the limit.
  for (int i = 0; i < 32; ++i) vbs32 = Cat({vbs32, null_vb});
  const Bytes vbs33 = Cat({vbs32, null_vb});
  const Bytes ok = ResponseWith(Hex("02 01 07"));
  // Dropping the last byte leaves every enclosing length one byte longer than what is present, so
  // the decoder runs out of input.
  Bytes cut = ok;
  cut.pop_back();
  const Bytes pdu = Response(VarBind(SysName0(), Hex("05 00")));
  // A zero error means the input must decode. Otherwise it must fail with exactly that last error.
  // Limits are probed in pairs on both sides: 32 and 33 varbinds, a 256- and a 257-byte community,
  // and 5- and 9-byte numbers whose lead byte is 00 or 01.
  const struct {
    const char* what;
    Bytes in;
    smiUINT32 error;  // 0: decodes
  } cases[] = {
      {"plain GetResponse", ok, 0},
      {"version 1 (SNMPv2c) is not ours", Message(pdu, IntTlv(1)), SNMPAPI_MESSAGE_INVALID},
      {"version 3", Message(pdu, IntTlv(3)), SNMPAPI_MESSAGE_INVALID},
      {"bytes after the message are ignored", Cat({ok, Hex("DE AD BE EF")}), 0},
      {"one byte short", cut, SNMPAPI_OUTPUT_TRUNCATED},
      {"empty datagram", {}, SNMPAPI_OUTPUT_TRUNCATED},
      {"message is not a SEQUENCE", Tlv(0x31, {}), SNMPAPI_MESSAGE_INVALID},
      {"multi-byte tag form", Hex("3F 00"), SNMPAPI_MESSAGE_INVALID},
      {"length bytes missing", Hex("30 84 00 00"), SNMPAPI_OUTPUT_TRUNCATED},
      {"length far beyond the datagram", Hex("30 84 FF FF FF FF 00"), SNMPAPI_OUTPUT_TRUNCATED},
      {"unknown PDU type", Message(Tlv(0xA8, {})), SNMPAPI_MESSAGE_INVALID},
      {"unknown value tag", ResponseWith(Hex("48 00")), SNMPAPI_MESSAGE_INVALID},
      {"INTEGER of 5 bytes led by 00", ResponseWith(Hex("02 05 00 FF FF FF FF")), 0},
      {"INTEGER of 5 bytes led by 01 is too wide", ResponseWith(Hex("02 05 01 00 00 00 00")), SNMPAPI_OUTPUT_TRUNCATED},
      {"empty INTEGER", ResponseWith(Hex("02 00")), SNMPAPI_OUTPUT_TRUNCATED},
      {"Counter64 of 9 bytes led by 00", ResponseWith(Hex("46 09 00 FF FF FF FF FF FF FF FF")), 0},
      {"Counter64 of 9 bytes led by 01", ResponseWith(Hex("46 09 01 00 00 00 00 00 00 00 00")), SNMPAPI_OUTPUT_TRUNCATED},
      {"OID ends inside a sub-identifier", ResponseWith(Hex("06 02 2B 86")), SNMPAPI_OUTPUT_TRUNCATED},
      {"NULL with content", ResponseWith(Hex("05 01 00")), SNMPAPI_MESSAGE_INVALID},
      {"BITS with more unused bits than bits", ResponseWith(Hex("03 01 03")), SNMPAPI_MESSAGE_INVALID},
      {"INTEGER with indefinite length", ResponseWith(Hex("02 80 01 00 00")), SNMPAPI_MESSAGE_INVALID},
      {"value runs past its varbind", Message(Response(Tlv(0x30, Cat({SysName0(), Hex("04 05 61")})))),
       SNMPAPI_OUTPUT_TRUNCATED},
      {"PDU not used up", Message(Tlv(0xA2, Cat({IntTlv(5), IntTlv(0), IntTlv(0), Tlv(0x30, {}), Hex("05 00")}))),
       SNMPAPI_MESSAGE_INVALID},
      {"32 varbinds", Message(Response(vbs32)), 0},
      {"33 varbinds are one too many", Message(Response(vbs33)), SNMPAPI_OUTPUT_TRUNCATED},
      {"community of 256 bytes", Message(pdu, IntTlv(0), std::string(256, 'c')), 0},
      {"community of 257 bytes", Message(pdu, IntTlv(0), std::string(257, 'c')), SNMPAPI_OUTPUT_TRUNCATED},
      {"indefinite message and list", Cat({Hex("30 80"), IntTlv(0), Tlv(0x04, Text("public")),
                                          Hex("A2 80"), IntTlv(5), IntTlv(0), IntTlv(0), Hex("30 80"),
                                          VarBind(SysName0(), Hex("04 80 61 62 00 00")), Hex("00 00 00 00 00 00")}),
       0},
      {"indefinite message without end-of-contents", Cat({Hex("30 80"), IntTlv(0), Tlv(0x04, Text("public")), pdu}),
       SNMPAPI_OUTPUT_TRUNCATED},
      {"end-of-contents that is not 00 00",
       Cat({Hex("30 80"), IntTlv(0), Tlv(0x04, Text("public")), pdu, Hex("01 00")}), SNMPAPI_MESSAGE_INVALID},
      {"indefinite string without its end", ResponseWith(Hex("04 80 61 62")), SNMPAPI_OUTPUT_TRUNCATED},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(c.in);
    if (c.error == 0) {
      // A successful decode reports the whole input length as its status. This holds even for the
      // case with four trailing bytes after the message.
      EXPECT_EQ(d.status, c.in.size()) << c.what << " (error " << SnmpGetLastError(session()) << ")";
      EXPECT_NE(d.pdu, 0u) << c.what;
    } else {
      EXPECT_EQ(d.status, 0u) << c.what;
      EXPECT_EQ(SnmpGetLastError(session()), c.error) << c.what;
      EXPECT_EQ(d.pdu, 0u) << c.what;
      // A failed decode must hand back neither a PDU nor a context.
      EXPECT_EQ(d.context, 0u) << c.what;
    }
    // Nothing is left behind: every slot is free again after each case.
    Reopen(nullptr);
  }
}

TEST_F(CodecTest, DecodesValuesAndFields) {
  // The first value is 0xFFFFFFFE behind a leading 00, which as a signed 32-bit number is -2. The
  // BITS value has one content byte with 5 unused bits, so it holds 3 bits. The Counter64 is 80 00
  // 00 00 00 00 00 01, so the high half is 0x80000000 and the low half is 1. The request id 0x7F
  // is the largest that fits one positive INTEGER byte.
  const Bytes in = Message(Response(Cat({VarBind(SysName0(), Hex("02 05 00 FF FF FF FE")),
                                         VarBind(SysName0(), Hex("04 03 61 62 63")),
                                         VarBind(SysName0(), Hex("03 02 05 A0")),
                                         VarBind(SysName0(), Hex("46 09 00 80 00 00 00 00 00 00 01"))}),
                                    0x7F),
                           IntTlv(0), "secret");
  const Decoded d = Decode(in);
  ASSERT_EQ(d.status, in.size());
  smiINT type = 0, status = -1, index = -1;
  smiINT32 id = 0;
  SnmpGetPduData(d.pdu, &type, &id, &status, &index, nullptr);
  EXPECT_EQ(type, SNMP_PDU_RESPONSE);
  EXPECT_EQ(id, 0x7F);
  smiOCTETS community{};
  // The call returns 1 on success. The community text it fills in is a copy, released with
  // SnmpFreeDescriptor two lines on.
  ASSERT_EQ(SnmpContextToStr(d.context, &community), 1u);
  EXPECT_EQ(std::string(community.ptr, community.ptr + community.len), "secret");
  SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
  const auto vbs = VarBinds(d.pdu);
  ASSERT_EQ(vbs.size(), 4u);
  EXPECT_EQ(vbs[0].name, (std::vector<smiUINT32>{1, 3, 6, 1, 2, 1, 1, 5, 0}));
  EXPECT_EQ(vbs[0].value.value.sNumber, -2) << "a 5-byte INTEGER keeps its low 32 bits";
  EXPECT_EQ(std::string(vbs[1].value.value.string.ptr, vbs[1].value.value.string.ptr + 3), "abc");
  EXPECT_EQ(vbs[2].value.value.string.len, 3u) << "BITS length counts bits";
  EXPECT_EQ(vbs[3].value.value.hNumber.hipart, 0x80000000u);
  EXPECT_EQ(vbs[3].value.value.hNumber.lopart, 1u);
}

// The OID has 100 arcs: 1.3 and then 98 multiples of 1000, up to 97000. Values that large need
// three base-128 bytes each, so the encoded OID is long and every arc must come back intact.
TEST_F(CodecTest, LongOidDecodesWhole) {
  std::vector<smiUINT32> arcs{1, 3};
  for (smiUINT32 i = 0; i < 98; ++i) arcs.push_back(i * 1000);
  const Bytes encoded = Encode(SNMP_PDU_RESPONSE, 9, {{Oid(arcs), Null()}});
  ASSERT_FALSE(encoded.empty());
  const Decoded d = Decode(encoded);
  ASSERT_NE(d.status, 0u);
  EXPECT_EQ(VarBinds(d.pdu)[0].name, arcs);
}

TEST_F(CodecTest, RoundTripKeepsEverySyntax) {
  Bytes text{'h', 'i'}, ip{127, 0, 0, 1}, opaque{1, 2, 3}, empty;
  // 4294967295 is the largest 32-bit arc and takes five base-128 bytes.
  std::vector<smiUINT32> oid_arcs{1, 3, 6, 1, 4, 1, 99999, 4294967295u};
  smiVALUE oid_value = Null(SNMP_SYNTAX_OID);
  // oid_value points into oid_arcs, so that vector must stay alive until the encode below has run.
  oid_value.value.oid = {static_cast<smiUINT32>(oid_arcs.size()), oid_arcs.data()};
  smiVALUE c64 = Null(SNMP_SYNTAX_CNTR64);
  c64.value.hNumber = {0xFFFFFFFF, 0xFFFFFFFF};
  std::vector<smiVALUE> values{Int(INT32_MIN), Int(INT32_MAX), Unsigned(SNMP_SYNTAX_CNTR32, 0xFFFFFFFF),
                               Unsigned(SNMP_SYNTAX_UINT32, 42), Octets(SNMP_SYNTAX_OCTETS, text),
                               Octets(SNMP_SYNTAX_OCTETS, empty), Octets(SNMP_SYNTAX_IPADDR, ip),
                               Octets(SNMP_SYNTAX_OPAQUE, opaque), oid_value, c64, Null(SNMP_SYNTAX_ENDOFMIBVIEW)};
  std::vector<std::pair<Oid, smiVALUE>> varbinds;
  for (const smiVALUE& v : values) varbinds.push_back({Oid{1, 3, 6, 1, 2}, v});
  const Decoded d = Decode(Encode(SNMP_PDU_RESPONSE, 1234567, varbinds));
  ASSERT_NE(d.status, 0u);
  const auto vbs = VarBinds(d.pdu);
  ASSERT_EQ(vbs.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const smiVALUE& want = values[i];
    const smiVALUE& got = vbs[i].value;
    ASSERT_EQ(got.syntax, want.syntax) << i;
    if (want.syntax == SNMP_SYNTAX_OID) {
      EXPECT_EQ(Arcs(got.value.oid), oid_arcs);
    } else if (want.syntax == SNMP_SYNTAX_CNTR64) {
      EXPECT_EQ(got.value.hNumber.hipart, want.value.hNumber.hipart);
      EXPECT_EQ(got.value.hNumber.lopart, want.value.hNumber.lopart);
    } else if (want.syntax == SNMP_SYNTAX_OCTETS || want.syntax == SNMP_SYNTAX_IPADDR ||
               want.syntax == SNMP_SYNTAX_OPAQUE) {
      const smiOCTETS &a = got.value.string, &b = want.value.string;
      EXPECT_EQ(Bytes(a.ptr, a.ptr + a.len), Bytes(b.ptr, b.ptr + b.len)) << i;
    } else if (want.syntax != SNMP_SYNTAX_ENDOFMIBVIEW) {
      EXPECT_EQ(got.value.uNumber, want.value.uNumber) << i;
    }
  }
}

// An SNMPv1 Trap: enterprise 1.3.6.1.4.1.8072, agent 10.0.0.1, the given
// generic and specific numbers, time stamp 0x1234, two varbinds.
Bytes V1Trap(uint8_t generic, uint8_t specific) {
  // The last two bytes BF 08 encode one arc: 0x3F × 128 + 8 = 8072.
  const Bytes enterprise = Hex("06 07 2B 06 01 04 01 BF 08");
  const Bytes varbinds = Cat({VarBind(SysName0(), Hex("04 01 61")), VarBind(SysName0(), Hex("02 01 05"))});
  // 40 04 0A 00 00 01 is the agent address and 43 02 12 34 is the TimeTicks stamp.
  return Message(Tlv(0xA4, Cat({enterprise, Hex("40 04 0A 00 00 01"), IntTlv(generic), IntTlv(specific),
                                Hex("43 02 12 34"), Tlv(0x30, varbinds)})));
}

// The table covers each rule for the rewritten trap OID. Generic number g below 6 maps to
// 1.3.6.1.6.3.1.1.5.(g+1), so coldStart 0 becomes .5.1 and linkUp 3 becomes .5.4. Generic 6
// becomes enterprise.0.specific, and 9 ends in 0.
TEST_F(CodecTest, V1TrapBecomesV2Trap) {
  const std::vector<smiUINT32> enterprise{1, 3, 6, 1, 4, 1, 8072};
  const struct {
    const char* what;
    uint8_t generic, specific;
    std::vector<smiUINT32> trap_oid;
  } cases[] = {
      {"coldStart", 0, 0, {1, 3, 6, 1, 6, 3, 1, 1, 5, 1}},
      {"linkUp", 3, 0, {1, 3, 6, 1, 6, 3, 1, 1, 5, 4}},
      {"enterpriseSpecific: enterprise.0.specific", 6, 17, {1, 3, 6, 1, 4, 1, 8072, 0, 17}},
      {"an unknown generic number ends in 0", 9, 0, {1, 3, 6, 1, 6, 3, 1, 1, 5, 0}},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(V1Trap(c.generic, c.specific));
    ASSERT_NE(d.status, 0u) << c.what;
    smiINT type = 0;
    smiINT32 id = 0;
    SnmpGetPduData(d.pdu, &type, &id, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, SNMP_PDU_TRAP) << c.what;
    EXPECT_EQ(id, 1) << c.what;
    const auto vbs = VarBinds(d.pdu);
    // The five varbinds are sysUpTime.0 from the time stamp, snmpTrapOID.0, the trap's two
    // varbinds, and finally snmpTrapEnterprise.0.
    ASSERT_EQ(vbs.size(), 5u) << c.what;
    EXPECT_EQ(vbs[0].name, (std::vector<smiUINT32>{1, 3, 6, 1, 2, 1, 1, 3, 0}));
    EXPECT_EQ(vbs[0].value.syntax, SNMP_SYNTAX_TIMETICKS);
    EXPECT_EQ(vbs[0].value.value.uNumber, 0x1234u);
    EXPECT_EQ(vbs[1].name, (std::vector<smiUINT32>{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0}));
    EXPECT_EQ(Arcs(vbs[1].value.value.oid), c.trap_oid) << c.what;
    EXPECT_EQ(vbs[2].value.syntax, SNMP_SYNTAX_OCTETS) << "the trap's own varbinds keep their order";
    EXPECT_EQ(vbs[3].value.value.sNumber, 5);
    EXPECT_EQ(vbs[4].name, (std::vector<smiUINT32>{1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0}));
    EXPECT_EQ(Arcs(vbs[4].value.value.oid), enterprise);
  }
}

// The rewrite adds three varbinds, so 30 from the trap would make 33, one past the 32 that
// DecodeTable accepts.
TEST_F(CodecTest, TrapWithTooManyVarbindsForTheRewriteIsRefused) {
  Bytes varbinds;
  for (int i = 0; i < 30; ++i) varbinds = Cat({varbinds, VarBind(SysName0(), Hex("05 00"))});
  // The enterprise is 1.3.6, the agent address is empty and the time stamp is 0. These fields are
  // minimal, so only the varbind count matters.
  const Bytes in = Message(Tlv(0xA4, Cat({Hex("06 02 2B 06"), Hex("40 00"), IntTlv(0), IntTlv(0), Hex("43 01 00"),
                                          Tlv(0x30, varbinds)})));
  EXPECT_EQ(Decode(in).status, 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_OUTPUT_TRUNCATED);
}

}  // namespace
