// The interface core: handles, process records, last errors, PDUs, varbind
// lists, OIDs, entities and contexts.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "snmp/objects.h"
#include "snmp_test_support.h"

using namespace snmp_test;

namespace {

class ApiTest : public SnmpFixture {};

// Handle 0 reads the process's own last error, which reads NOT_INITIALIZED outside a startup and
// cleanup pair.
TEST(ApiStartTest, LastErrorBeforeStartupIsNotInitialized) {
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_NOT_INITIALIZED);
  smiUINT32 major = 0, minor = 0, level = 0, translate = 0, retransmit = 9;
  // Startup reports version 1.1, level 1, untranslated v1 mode and retransmission off, overwriting
  // the 9 placed in retransmit.
  ASSERT_EQ(SnmpStartup(&major, &minor, &level, &translate, &retransmit), 1u);
  EXPECT_EQ(major, 1u);
  EXPECT_EQ(minor, 1u);
  EXPECT_EQ(level, 1u);
  EXPECT_EQ(translate, SNMPAPI_UNTRANSLATED_V1);
  EXPECT_EQ(retransmit, SNMPAPI_OFF);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_SUCCESS);
  // Cleanup succeeds once per startup.
  EXPECT_EQ(SnmpCleanup(), 1u);
  EXPECT_EQ(SnmpCleanup(), 0u) << "no record left";
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_NOT_INITIALIZED);
}

TEST_F(ApiTest, SixtyThreeObjectsAtMost) {
  // The fixture's session holds one slot; 62 more fill the table.
  std::vector<HSNMP_VBL> lists;
  // Every handle returned is nonzero and below 64, with zero meaning failure.
  for (int i = 0; i < 62; ++i) {
    lists.push_back(SnmpCreateVbl(session(), nullptr, nullptr));
    ASSERT_NE(lists.back(), 0u) << i;
    EXPECT_LT(lists.back(), 64u);
  }
  // With the table full, even a PDU cannot be made, and ALLOC_ERROR is read through handle 0.
  EXPECT_EQ(SnmpCreatePdu(session(), 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_ALLOC_ERROR);
  EXPECT_EQ(SnmpFreeVbl(lists[10]), 1u);
  EXPECT_EQ(SnmpCreatePdu(session(), 0, 0, 0, 0, 0), lists[10]) << "the freed slot is taken again";
}

// A process id that no longer runs: a child that has exited and been reaped.
pid_t GoneProcess() {
  // The child calls _exit so it runs no atexit handlers or stdio flushing inherited from the test;
  // waitpid reaps it, so its pid names no live process.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(ApiTest, SlotsOfAProcessThatIsGoneAreDropped) {
  const HSNMP_VBL vbl = SnmpCreateVbl(session(), nullptr, nullptr);
  // Reaching into the handle table directly lets the test rewrite the slot's owner pid.
  snmp::Slot& slot = snmp::HandleTable()[vbl];
  // The object belonged to the other process; the table drops it unfreed.
  std::unique_ptr<snmp::Object> orphan(slot.object);
  // With a gone owner, the next lookup of the handle fails with ENTITY_INVALID and empties the
  // slot.
  slot.pid = GoneProcess();
  EXPECT_EQ(SnmpCountVbl(vbl), 0u);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_ENTITY_INVALID);
  EXPECT_EQ(slot.pid, 0) << "emptied on lookup";

  const HSNMP_VBL next = SnmpCreateVbl(session(), nullptr, nullptr);
  // The second slot is handed to a gone process too, and its object is taken over before the
  // create that reuses the slot.
  snmp::HandleTable()[next].pid = GoneProcess();
  std::unique_ptr<snmp::Object> second(snmp::HandleTable()[next].object);
  EXPECT_EQ(SnmpCreateVbl(session(), nullptr, nullptr), next) << "a slot of a gone process is taken again";
}

TEST_F(ApiTest, StartupAgainEmptiesTheTable) {
  const HSNMP_VBL vbl = SnmpCreateVbl(session(), nullptr, nullptr);
  // A second startup in the same process drops every handle, including the fixture's session, so
  // both the list and the session read invalid.
  ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), 1u);
  EXPECT_EQ(SnmpCountVbl(vbl), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_SESSION_INVALID);
  // A fresh session goes to the fixture through Adopt in place of the one the startup dropped.
  Adopt(SnmpOpen(nullptr, 0));
}

TEST_F(ApiTest, PduDefaultsAndRequestIds) {
  // Request ids are handed out in creation order, so these two PDUs get 2 and 3.
  const HSNMP_PDU first = SnmpCreatePdu(session(), 0, 0, 0, 0, 0);
  const HSNMP_PDU second = SnmpCreatePdu(session(), SNMP_PDU_GET, 0, 0, 0, 0);
  smiINT type = 0;
  smiINT32 id1 = 0, id2 = 0;
  SnmpGetPduData(first, &type, &id1, nullptr, nullptr, nullptr);
  EXPECT_EQ(type, SNMP_PDU_GETNEXT) << "type 0 means GetNextRequest";
  SnmpGetPduData(second, nullptr, &id2, nullptr, nullptr, nullptr);
  EXPECT_EQ(id1, 2);
  EXPECT_EQ(id2, 3);

  const smiINT32 zero = 0;
  const smiINT set_type = SNMP_PDU_SET;
  const HSNMP_VBL vbl = 42;
  // Setting type SET with request id 0 draws the next id, 4.
  ASSERT_EQ(SnmpSetPduData(first, &set_type, &zero, nullptr, nullptr, &vbl), 1u);
  SnmpGetPduData(first, &type, &id1, nullptr, nullptr, nullptr);
  EXPECT_EQ(type, SNMP_PDU_SET);
  EXPECT_EQ(id1, 4) << "request id 0 takes the next number";

  const HSNMP_PDU with_error = SnmpCreatePdu(session(), SNMP_PDU_RESPONSE, 77, 2, 1, vbl);
  const HSNMP_PDU copy = SnmpDuplicatePdu(session(), with_error);
  smiINT status = -1, index = -1;
  HSNMP_VBL list = 0;
  SnmpGetPduData(copy, &type, &id1, &status, &index, &list);
  EXPECT_EQ(type, SNMP_PDU_RESPONSE);
  EXPECT_EQ(id1, 77);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list, vbl) << "the list handle is shared, not copied";
}

TEST_F(ApiTest, ModesAcceptOnlyWhatTheLibraryDoes) {
  // Only untranslated v1 mode and retransmission off are accepted; anything else fails with
  // MODE_INVALID on handle 0.
  EXPECT_EQ(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), 1u);
  for (smiUINT32 mode : {0u, 2u}) {
    EXPECT_EQ(SnmpSetTranslateMode(mode), 0u) << mode;
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_MODE_INVALID);
  }
  EXPECT_EQ(SnmpSetRetransmitMode(SNMPAPI_OFF), 1u);
  EXPECT_EQ(SnmpSetRetransmitMode(SNMPAPI_ON), 0u);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_MODE_INVALID);

  const HSNMP_ENTITY entity = SnmpStrToEntity(session(), "10.0.0.5");
  // The retry count is stored, and both the policy and the actual value read back as 3.
  EXPECT_EQ(SnmpSetRetry(entity, 3), 1u);
  smiUINT32 policy = 0, actual = 0;
  EXPECT_EQ(SnmpGetRetry(entity, &policy, &actual), 1u);
  EXPECT_EQ(policy, 3u);
  EXPECT_EQ(actual, 3u);
  EXPECT_EQ(SnmpSetTimeout(entity, 500), 1u);
  EXPECT_EQ(SnmpGetTimeout(entity, &policy, &actual), 1u);
  EXPECT_EQ(policy, 0u) << "the time-out is not stored";
  // An unknown entity handle fails with ENTITY_INVALID.
  EXPECT_EQ(SnmpSetTimeout(999, 500), 0u);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_ENTITY_INVALID);
}

TEST_F(ApiTest, ContextLimits) {
  // A community may hold up to 256 characters; 257 fails with OUTPUT_TRUNCATED and an empty one
  // with CONTEXT_INVALID, both read through the session.
  EXPECT_NE(Community(std::string(256, 'c')), 0u);
  EXPECT_EQ(Community(std::string(257, 'c')), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_OUTPUT_TRUNCATED);
  EXPECT_EQ(Community(""), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_CONTEXT_INVALID);
  const HSNMP_CONTEXT context = Community("private");
  smiOCTETS out{};
  // ContextToStr fills out with a buffer the caller releases through SnmpFreeDescriptor, which
  // also clears ptr.
  ASSERT_EQ(SnmpContextToStr(context, &out), 1u);
  EXPECT_EQ(std::string(out.ptr, out.ptr + out.len), "private");
  SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &out);
  EXPECT_EQ(out.ptr, nullptr);
  // A context frees once; the second free finds no handle.
  EXPECT_EQ(SnmpFreeContext(context), 1u);
  EXPECT_EQ(SnmpFreeContext(context), 0u);
}

TEST_F(ApiTest, StrToOidTable) {
  const struct {
    const char* text;
    smiUINT32 result;
    std::vector<smiUINT32> arcs;
  } cases[] = {
      {"1.3.6.1.2.1.1.5.0", 9, {1, 3, 6, 1, 2, 1, 1, 5, 0}},
      {"1.3.x", 0, {}},  // a character that is neither digit nor dot
      {"abc", 0, {}},    // no dot and no leading digit: empty OID
      {"42", 1, {42}},
      {"1..3", 3, {1, 0, 3}},  // an empty component is 0
      {"4294967295.1", 2, {4294967295u, 1}},
  };
  for (const auto& c : cases) {
    smiOID oid{};
    // The result counts the arcs parsed, or is 0 on failure with OID_INVALID on handle 0.
    EXPECT_EQ(SnmpStrToOid(c.text, &oid), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OID_INVALID) << c.text;
    }
    // Arcs are checked even after a failed parse, where they must be empty.
    EXPECT_EQ(Arcs(oid), c.arcs) << c.text;
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
  }
}

TEST_F(ApiTest, OidToStrAndCompare) {
  Oid sys_name{1, 3, 6, 1, 2, 1, 1, 5, 0};
  smiOID view = sys_name.view();
  char text[32];
  // The return counts the terminator: the 17-character text needs 18, so a buffer of 18 fits and
  // one of 17 fails.
  EXPECT_EQ(SnmpOidToStr(&view, sizeof text, text), 18u);
  EXPECT_STREQ(text, "1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(SnmpOidToStr(&view, 18, text), 18u) << "exactly fits with its terminator";
  EXPECT_EQ(SnmpOidToStr(&view, 17, text), 0u);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OUTPUT_TRUNCATED);
  smiOID empty{};
  // An OID with no arcs cannot be formatted and fails with OID_INVALID.
  EXPECT_EQ(SnmpOidToStr(&empty, sizeof text, text), 0u);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OID_INVALID);

  Oid a{1, 3, 6}, b{1, 3, 6, 1}, c{1, 3, 7};
  smiOID va = a.view(), vb = b.view(), vc = c.view();
  smiINT result = 9;
  const struct {
    smiOID* x;
    smiOID* y;
    smiUINT32 max;
    smiINT want;
  } cases[] = {{&va, &vb, 0, -1}, {&va, &vb, 3, 0}, {&vb, &va, 0, 1}, {&vc, &vb, 0, 1}, {&va, &va, 0, 0}};
  for (const auto& k : cases) {
    ASSERT_EQ(SnmpOidCompare(k.x, k.y, k.max, &result), 1u);
    EXPECT_EQ(result, k.want);
  }
  // Comparing against an empty OID fails instead of giving an order.
  EXPECT_EQ(SnmpOidCompare(&va, &empty, 0, &result), 0u);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OID_INVALID);

  smiOID copy{};
  // OidCopy returns the number of arcs copied, 4, into storage that is released with
  // SnmpFreeDescriptor.
  EXPECT_EQ(SnmpOidCopy(&vb, &copy), 4u);
  EXPECT_EQ(Arcs(copy), b.arcs);
  SnmpFreeDescriptor(SNMP_SYNTAX_OID, &copy);
}

TEST_F(ApiTest, VarbindListEditing) {
  Oid name{1, 3, 6, 1, 2, 1, 1, 1, 0};
  smiOID view = name.view();
  Bytes text{'a', 'b'};
  smiVALUE value = Octets(SNMP_SYNTAX_OCTETS, text);
  const HSNMP_VBL vbl = SnmpCreateVbl(session(), &view, &value);
  text[0] = 'z';  // the list holds its own copy
  EXPECT_EQ(SnmpCountVbl(vbl), 1u);
  smiVALUE number = Int(5);
  // Index 0 appends, so the list grows from one varbind to two, while index 3 lies beyond it.
  EXPECT_EQ(SnmpSetVb(vbl, 0, &view, &number), 1u);
  EXPECT_EQ(SnmpSetVb(vbl, 3, &view, &number), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_INDEX_INVALID);
  smiVALUE bad = Null(0x48);
  // Each refused call sets the session's last error by cause: bad syntax, missing name or missing
  // value.
  EXPECT_EQ(SnmpSetVb(vbl, 0, &view, &bad), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_SYNTAX_INVALID);
  EXPECT_EQ(SnmpSetVb(vbl, 0, nullptr, &number), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_OID_INVALID);
  EXPECT_EQ(SnmpSetVb(vbl, 0, &view, nullptr), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_OTHER_ERROR);

  smiVALUE replaced = Int(9);
  // Positions count from 1, so index 1 replaces the original octet-string entry, which VarBinds
  // then shows first as the number 9.
  EXPECT_EQ(SnmpSetVb(vbl, 1, &view, &replaced), 1u);
  const HSNMP_PDU pdu = SnmpCreatePdu(session(), SNMP_PDU_SET, 1, 0, 0, vbl);
  auto vbs = VarBinds(pdu);
  ASSERT_EQ(vbs.size(), 2u);
  EXPECT_EQ(vbs[0].value.value.sNumber, 9);

  const HSNMP_VBL copy = SnmpDuplicateVbl(session(), vbl);
  // Deleting position 1 leaves one varbind, while the duplicate made before still holds two.
  EXPECT_EQ(SnmpDeleteVb(vbl, 1), 1u);
  EXPECT_EQ(SnmpCountVbl(vbl), 1u);
  EXPECT_EQ(SnmpCountVbl(copy), 2u) << "the duplicate is deep";
  // With one varbind left, positions 2 and 0 are both out of range.
  EXPECT_EQ(SnmpDeleteVb(vbl, 2), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_INDEX_INVALID);
  smiOID out_name{};
  smiVALUE out_value{};
  EXPECT_EQ(SnmpGetVb(vbl, 0, &out_name, &out_value), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_INDEX_INVALID);
  // Unknown list handles fail: duplicating sets VBL_INVALID, and counting returns 0.
  EXPECT_EQ(SnmpDuplicateVbl(session(), 999), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_VBL_INVALID);
  EXPECT_EQ(SnmpCountVbl(999), 0u);

  // Starting from one varbind, 31 appends reach 32; the next append is over the limit and fails
  // with OUTPUT_TRUNCATED.
  for (int i = 1; i < 32; ++i) ASSERT_EQ(SnmpSetVb(vbl, 0, &view, &number), 1u);
  EXPECT_EQ(SnmpSetVb(vbl, 0, &view, &number), 0u) << "a 33rd varbind";
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_OUTPUT_TRUNCATED);
}

TEST_F(ApiTest, EntitiesByText) {
  const struct {
    const char* text;
    bool ok;
    const char* shown;
  } cases[] = {
      {"10.0.0.5", true, "10.0.0.5"},
      {"COM2", true, "COM2"},
      {"COM1:", true, "COM1"},
      {"COM10", false, nullptr},  // only COM1 to COM9
      {"LPT1", false, nullptr},   // not COM: taken as IPX, and not hex
      {"0000ABCD-00A0B1C2D3E4", true, "0000ABCD-00A0B1C2D3E4"},
  };
  for (const auto& c : cases) {
    // A colon after a COM name is accepted and dropped when the entity is shown; failures set
    // ENTITY_UNKNOWN on the session.
    const HSNMP_ENTITY entity = SnmpStrToEntity(session(), c.text);
    EXPECT_EQ(entity != 0, c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_ENTITY_UNKNOWN) << c.text;
      continue;
    }
    char text[32] = {};
    // Formatting an entity returns 1 on success, not a length as SnmpOidToStr does.
    EXPECT_EQ(SnmpEntityToStr(entity, sizeof text, text), 1u) << c.text;
    EXPECT_STREQ(text, c.shown);
    EXPECT_EQ(SnmpFreeEntity(entity), 1u);
  }
  char text[32];
  const HSNMP_ENTITY zero = SnmpStrToEntity(session(), "0.0.0.0");
  EXPECT_EQ(SnmpEntityToStr(zero, sizeof text, text), 0u);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_ENTITY_UNKNOWN);
  const HSNMP_ENTITY ip = SnmpStrToEntity(session(), "192.0.2.100");
  EXPECT_EQ(SnmpEntityToStr(ip, 11, text), 0u) << "11 characters need 12 bytes";
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OUTPUT_TRUNCATED);
}

TEST_F(ApiTest, CloseFreesTheSessionsObjectsOnly) {
  // A second session owns one list, so the test can show that closing the fixture's session spares
  // it.
  const HSNMP_SESSION other = SnmpOpen(nullptr, 0);
  const HSNMP_VBL kept = SnmpCreateVbl(other, nullptr, nullptr);
  const HSNMP_ENTITY entity = SnmpStrToEntity(session(), "10.0.0.5");
  const HSNMP_CONTEXT context = Community("public");
  const HSNMP_VBL vbl = SnmpCreateVbl(session(), nullptr, nullptr);
  const HSNMP_PDU pdu = SnmpCreatePdu(session(), SNMP_PDU_GET, 0, 0, 0, vbl);
  // Closing frees everything the session made, so each later free finds no handle and returns 0.
  ASSERT_EQ(SnmpClose(session()), 1u);
  EXPECT_EQ(SnmpFreeEntity(entity), 0u);
  EXPECT_EQ(SnmpFreeContext(context), 0u);
  EXPECT_EQ(SnmpFreePdu(pdu), 0u);
  EXPECT_EQ(SnmpFreeVbl(vbl), 0u);
  // A second close fails with SESSION_INVALID on handle 0, while the other session's last error
  // stays SUCCESS.
  EXPECT_EQ(SnmpClose(session()), 0u);
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_SESSION_INVALID);
  EXPECT_EQ(SnmpGetLastError(other), SNMPAPI_SUCCESS);
  EXPECT_EQ(SnmpFreeVbl(kept), 1u) << "another session's list survives";
  // The other session is handed to the fixture through Adopt in place of the closed one.
  Adopt(other);
}

}  // namespace
