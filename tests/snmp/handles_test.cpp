// The library's C++ handles give every object back: a message decoded, read
// and encoded again through them, many times over, never fills the table.
#include <gtest/gtest.h>

#include "ber_builder.h"
#include "snmp/handles.h"
#include "snmp/messages.h"
#include "snmp_test_support.h"

using namespace snmp_test;

namespace {

class HandlesTest : public SnmpFixture {};

TEST_F(HandlesTest, ADecodeReadAndEncodeRoundLeavesNoObjectBehind) {
  const Bytes message = Message(Response(VarBind(SysName0(), Hex("04 02 6F 6B")), 9), IntTlv(0), "private");
  // Each round takes six objects at once; one left behind per round would
  // fill the table's 62 free slots long before the last round.
  for (int round = 0; round < 100; ++round) {
    const snmp::Decoded decoded = snmp::Decode(session(), message);
    ASSERT_TRUE(decoded.pdu) << round;
    EXPECT_EQ(snmp::ContextText(decoded.context.get()), "private");
    HSNMP_VBL list = 0;
    ASSERT_EQ(SnmpGetPduData(decoded.pdu.get(), nullptr, nullptr, nullptr, nullptr, &list), 1u);
    const std::optional<snmp::VarBindCopy> copy = snmp::CopyVarBind(list, 1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::string(copy->value().value.string.ptr, copy->value().value.string.ptr + 2), "ok");

    const snmp::EntityHandle agent(SnmpStrToEntity(session(), "127.0.0.1"));
    const snmp::ContextHandle community = snmp::MakeContext(session(), "private");
    const snmp::VblHandle vbl(SnmpDuplicateVbl(session(), list));
    const snmp::PduHandle pdu(SnmpCreatePdu(session(), SNMP_PDU_RESPONSE, 9, 0, 0, vbl.get()));
    ASSERT_TRUE(agent && community && vbl && pdu) << round;
    EXPECT_EQ(snmp::Encode(session(), agent.get(), community.get(), pdu.get()), message);
  }
  std::vector<snmp::VblHandle> lists;
  for (int i = 0; i < 62; ++i) lists.emplace_back(SnmpCreateVbl(session(), nullptr, nullptr));
  EXPECT_TRUE(lists.back()) << "every slot but the session's is free again";

  snmp::VblHandle moved = std::move(lists.back());
  EXPECT_FALSE(lists.back()) << "a handle moved from holds nothing";
  const HSNMP_VBL kept = moved.release();
  moved.reset(SnmpCreateVbl(session(), nullptr, nullptr));
  EXPECT_FALSE(moved) << "the released list still holds its slot";
  EXPECT_EQ(SnmpFreeVbl(kept), 1u);
}

}  // namespace
