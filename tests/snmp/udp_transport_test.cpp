// The UDP transport on loopback against an agent played by a plain socket on
// an address of its own, its port moved off 161 through the environment so
// that no root is needed: notices through the async select, late replies
// kept for the caller, oversized and malformed datagrams refused.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "ber_builder.h"
#include "platform/async_select.h"
#include "platform/message_target.h"
#include "snmp_test_support.h"
#include "support/udp_peer.h"

using namespace snmp_test;
using namespace std::chrono_literals;

namespace {

// The port is given twice: as a number for the played agent's socket and as text for the
// environment variable, so the two must be changed together.
constexpr uint16_t kAgentPort = 1161;
constexpr char kAgentPortText[] = "1161";

class UdpTransportTest : public SnmpFixture {
 protected:
  void SetUp() override {
    // The variable is set before the base SetUp starts the library and opens the first session, so
    // everything the test creates sees the moved port.
    setenv("CORVANE_SNMP_AGENT_PORT", kAgentPortText, 1);
    SnmpFixture::SetUp();
    // The base SetUp opened a session with no target; reopening it on `target_` routes its notices
    // to the queue that Notified() reads.
    Reopen(&target_);
  }
  // Starts the played agent on its own loopback address.
  void StartAgent(const char* address) {
    address_ = address;
    // Each test uses an address of its own, so tests side by side do not meet.
    agent_ = std::make_unique<test_support::UdpPeer>(address, kAgentPort);
    ASSERT_TRUE(agent_->bound()) << address;
  }
  // Builds a GET with one varbind whose value is NULL and sends it to `address_`, so StartAgent
  // must have run first. On success the tests get the request id back; 0 means the send failed.
  smiINT32 SendGet(smiINT32 request_id) {
    Oid name{1, 3, 6, 1, 2, 1, 1, 5, 0};
    smiOID view = name.view();
    smiVALUE null = Null();
    const HSNMP_PDU pdu =
        SnmpCreatePdu(session(), SNMP_PDU_GET, request_id, 0, 0, SnmpCreateVbl(session(), &view, &null));
    return SnmpSendMsg(session(), 0, SnmpStrToEntity(session(), address_), Community("public"), pdu);
  }
  // Waits up to two seconds for one notice. It counts only when it is the library's notice with
  // the read event as its lParam, so any other queued message fails the check.
  bool Notified() {
    auto notice = target_.Take(2s);
    return notice.has_value() && notice->message == snmp::kNotice && notice->lParam == platform::kAsyncSelectRead;
  }
  // Returns the received PDU's request id, or 0 when nothing was taken; SnmpGetLastError then
  // tells an empty queue from a refused datagram.
  smiINT32 Receive(HSNMP_ENTITY* source = nullptr) {
    HSNMP_ENTITY src = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    const smiINT32 id = SnmpRecvMsg(session(), &src, nullptr, &context, &pdu);
    if (source != nullptr) *source = src;
    return id;
  }
  static Bytes ReplyWithId(uint8_t id) { return Message(Response(VarBind(SysName0(), Hex("04 01 61")), id)); }

  platform::QueueTarget target_;
  const char* address_ = nullptr;
  std::unique_ptr<test_support::UdpPeer> agent_;  // the agent, played
};

TEST_F(UdpTransportTest, RequestNoticeAndReply) {
  StartAgent("127.0.1.61");
  // The request id passed in comes back from the send.
  ASSERT_EQ(SendGet(21), 21);
  const Bytes request = agent_->Take();
  EXPECT_EQ(request.size(), 0x28u) << ToHex(request);
  agent_->Reply(ReplyWithId(21));
  ASSERT_TRUE(Notified());
  HSNMP_ENTITY source = 0;
  EXPECT_EQ(Receive(&source), 21);
  // Sixteen characters hold the longest dotted IPv4 text, fifteen characters, plus its terminator.
  char text[16];
  ASSERT_EQ(SnmpEntityToStr(source, sizeof text, text), 1u);
  EXPECT_STREQ(text, address_);
  smiBYTE last[SNMP_MAX_MESSAGE];
  smiUINT32 length = 0;
  ASSERT_EQ(SnmpCopyLastMessage(last, &length), 1u);
  // The last message is the reply exactly as the agent sent it, byte for byte.
  EXPECT_EQ(Bytes(last, last + length), ReplyWithId(21));

  // A second receive finds nothing; SNMPAPI_NOOP marks an empty queue rather than a failure.
  EXPECT_EQ(Receive(), 0);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_NOOP) << "nothing waits";
}

TEST_F(UdpTransportTest, ALateReplyStaysForTheCallerWithItsOwnRequestId) {
  StartAgent("127.0.1.62");
  ASSERT_EQ(SendGet(30), 30);
  agent_->Take();
  agent_->Reply(ReplyWithId(30));
  ASSERT_TRUE(Notified());
  ASSERT_EQ(SendGet(31), 31);  // the reply to 30 was never read: another send keeps it
  agent_->Take();
  agent_->Reply(ReplyWithId(31));
  // The reply to 30 was kept across the second send, so both come out in arrival order, each with
  // its own id.
  EXPECT_EQ(Receive(), 30);
  EXPECT_EQ(Receive(), 31);
}

TEST_F(UdpTransportTest, BadDatagramsAreRefused) {
  const struct {
    const char* what;
    Bytes datagram;
    smiUINT32 error;
  } cases[] = {
      {"longer than the receive buffer: lost", Bytes(1409, 0x30), SNMPAPI_NOOP},
      {"not a message", Hex("01 02 03"), SNMPAPI_OUTPUT_TRUNCATED},
      {"SNMPv2c", Message(Response({}), IntTlv(1)), SNMPAPI_OUTPUT_TRUNCATED},
      {"request id 0 answers nothing of ours: dropped", ReplyWithId(0), SNMPAPI_NOOP},
  };
  StartAgent("127.0.1.63");
  ASSERT_NE(SendGet(40), 0);
  agent_->Take();
  // Each bad datagram still raises a notice. Receive returns 0, and the last error separates them:
  // a lost or unmatched datagram leaves SNMPAPI_NOOP, an unreadable one SNMPAPI_OUTPUT_TRUNCATED.
  for (const auto& c : cases) {
    agent_->Reply(c.datagram);
    ASSERT_TRUE(Notified()) << c.what;
    EXPECT_EQ(Receive(), 0) << c.what;
    EXPECT_EQ(SnmpGetLastError(session()), c.error) << c.what;
  }
  EXPECT_EQ(Receive(), 0) << "nothing is left of them";
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_NOOP);
  // A good reply after the refused ones is still noticed and received, so refusals do not stop the
  // socket's notices.
  agent_->Reply(ReplyWithId(40));
  ASSERT_TRUE(Notified()) << "the socket is armed again after each receive";
  EXPECT_EQ(Receive(), 40);
}

TEST(UdpNoTransportTest, ReceiveWithoutAnyTransportFails) {
  // This test does not use the fixture: it starts the library with no agent port in play and opens
  // a session with no window, so no transport exists.
  ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), 1u);
  const HSNMP_SESSION session = SnmpOpen(nullptr, 0);
  HSNMP_ENTITY src = 0;
  HSNMP_CONTEXT context = 0;
  HSNMP_PDU pdu = 0;
  EXPECT_EQ(SnmpRecvMsg(session, &src, nullptr, &context, &pdu), 0);
  EXPECT_EQ(SnmpGetLastError(session), SNMPAPI_FAILURE);
  // Without a place for the source entity the same receive reports SNMPAPI_ENTITY_INVALID instead
  // of SNMPAPI_FAILURE.
  EXPECT_EQ(SnmpRecvMsg(session, nullptr, nullptr, &context, &pdu), 0);
  EXPECT_EQ(SnmpGetLastError(session), SNMPAPI_ENTITY_INVALID);
  SnmpCleanup();
}

}  // namespace
