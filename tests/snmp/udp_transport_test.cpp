// The UDP transport on loopback against an agent played by a plain socket on
// port 161 of an address of its own (needs root): notices through the async
// select, stale replies dropped, oversized and malformed datagrams refused.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "ber_builder.h"
#include "platform/async_select.h"
#include "platform/message_target.h"
#include "snmp_test_support.h"

using namespace snmp_test;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kAgentPort = 161;
constexpr uint32_t kNotice = 0x0A01;

// A socket standing in for an agent: it takes requests and sends what the
// test tells it to the manager that last wrote. Each test uses an address of
// its own, so that tests running side by side do not meet.
class PlayedAgent {
 public:
  explicit PlayedAgent(const char* agent_address) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kAgentPort);
    inet_pton(AF_INET, agent_address, &address.sin_addr);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval wait{2, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~PlayedAgent() { close(fd_); }
  bool bound() const { return bound_; }
  Bytes TakeRequest() {
    Bytes buffer(2048);
    socklen_t size = sizeof manager_;
    const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&manager_), &size);
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
  }
  void Reply(const Bytes& datagram) {
    sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&manager_), sizeof manager_);
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
  sockaddr_in manager_{};
};

class UdpTransportTest : public SnmpFixture {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "binding port 161 needs root";
    SnmpFixture::SetUp();
    SnmpClose(session_);
    session_ = SnmpOpen(&target_, kNotice);
  }
  // Starts the played agent on its own loopback address.
  void StartAgent(const char* address) {
    address_ = address;
    agent_ = std::make_unique<PlayedAgent>(address);
    ASSERT_TRUE(agent_->bound()) << address;
  }
  smiINT32 SendGet(smiINT32 request_id) {
    Oid name{1, 3, 6, 1, 2, 1, 1, 5, 0};
    smiOID view = name.view();
    smiVALUE null = Null();
    const HSNMP_PDU pdu =
        SnmpCreatePdu(session_, SNMP_PDU_GET, request_id, 0, 0, SnmpCreateVbl(session_, &view, &null));
    return SnmpSendMsg(session_, 0, SnmpStrToEntity(session_, address_), Community("public"), pdu);
  }
  bool Notified() {
    auto notice = target_.Take(2s);
    return notice.has_value() && notice->message == kNotice && notice->lParam == platform::kAsyncSelectRead;
  }
  smiINT32 Receive(HSNMP_ENTITY* source = nullptr) {
    HSNMP_ENTITY src = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    const smiINT32 id = SnmpRecvMsg(session_, &src, nullptr, &context, &pdu);
    if (source != nullptr) *source = src;
    return id;
  }
  static Bytes ReplyWithId(uint8_t id) { return Message(Response(VarBind(SysName0(), Hex("04 01 61")), id)); }

  platform::QueueTarget target_;
  const char* address_ = nullptr;
  std::unique_ptr<PlayedAgent> agent_;
};

TEST_F(UdpTransportTest, RequestNoticeAndReply) {
  StartAgent("127.0.1.61");
  ASSERT_EQ(SendGet(21), 21);
  const Bytes request = agent_->TakeRequest();
  EXPECT_EQ(request.size(), 0x28u) << ToHex(request);
  agent_->Reply(ReplyWithId(21));
  ASSERT_TRUE(Notified());
  HSNMP_ENTITY source = 0;
  EXPECT_EQ(Receive(&source), 21);
  char text[16];
  ASSERT_EQ(SnmpEntityToStr(source, sizeof text, text), 1u);
  EXPECT_STREQ(text, address_);
  smiBYTE last[SNMP_MAX_MESSAGE];
  smiUINT32 length = 0;
  ASSERT_EQ(SnmpCopyLastMessage(last, &length), 1u);
  EXPECT_EQ(Bytes(last, last + length), ReplyWithId(21));

  EXPECT_EQ(Receive(), 0);
  EXPECT_EQ(SnmpGetLastError(session_), SNMPAPI_NOOP) << "nothing waits";
}

TEST_F(UdpTransportTest, LateReplyIsDroppedBeforeTheNextSend) {
  StartAgent("127.0.1.62");
  ASSERT_EQ(SendGet(30), 30);
  agent_->TakeRequest();
  agent_->Reply(ReplyWithId(30));
  ASSERT_TRUE(Notified());
  ASSERT_EQ(SendGet(31), 31);  // the reply to 30 was never read
  agent_->TakeRequest();
  agent_->Reply(ReplyWithId(31));
  ASSERT_TRUE(Notified());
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
  agent_->TakeRequest();
  for (const auto& c : cases) {
    agent_->Reply(c.datagram);
    ASSERT_TRUE(Notified()) << c.what;
    EXPECT_EQ(Receive(), 0) << c.what;
    EXPECT_EQ(SnmpGetLastError(session_), c.error) << c.what;
  }
  EXPECT_EQ(Receive(), 0) << "nothing is left of them";
  EXPECT_EQ(SnmpGetLastError(session_), SNMPAPI_NOOP);
  agent_->Reply(ReplyWithId(40));
  ASSERT_TRUE(Notified()) << "the socket is armed again after each receive";
  EXPECT_EQ(Receive(), 40);
}

TEST(UdpNoTransportTest, ReceiveWithoutAnyTransportFails) {
  ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), 1u);
  const HSNMP_SESSION session = SnmpOpen(nullptr, 0);
  HSNMP_ENTITY src = 0;
  HSNMP_CONTEXT context = 0;
  HSNMP_PDU pdu = 0;
  EXPECT_EQ(SnmpRecvMsg(session, &src, nullptr, &context, &pdu), 0);
  EXPECT_EQ(SnmpGetLastError(session), SNMPAPI_FAILURE);
  EXPECT_EQ(SnmpRecvMsg(session, nullptr, nullptr, &context, &pdu), 0);
  EXPECT_EQ(SnmpGetLastError(session), SNMPAPI_ENTITY_INVALID);
  SnmpCleanup();
}

}  // namespace
