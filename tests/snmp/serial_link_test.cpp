// The serial link transport against a device played by the test: break
// handshake, frames both ways, error and odd frames, the query frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>

#include "ber_builder.h"
#include "platform/message_target.h"
#include "snmp/serial_frame.h"
#include "snmp/serial_link_port.h"
#include "snmp_test_support.h"

using namespace snmp_test;

namespace {

// What the played device does and what it saw; shared by every port opened on it.
struct Device {
  // When true, LineEvents reports a break on every call once any break has been sent.
  bool answers_break = true;
  bool line_error = false;  // a framing error arrives instead of the answering break
  bool fail_writes = false;
  bool fail_reads = false;
  std::chrono::milliseconds read_delay{0};  // a slow device
  // This is atomic because Read sets it on the reader thread while the test thread spins on it in
  // ASlowDeviceDoesNotStallOtherCallers.
  std::atomic<bool> reading{false};
  int opens = 0;
  int breaks = 0;
  int purges = 0;
  // This holds every byte the library wrote, headers and payloads together, in order.
  Bytes written;
  std::deque<uint8_t> input;  // bytes the device has sent
  std::deque<Bytes> answers;  // sent one per complete frame the device receives
  // This is the number of payload bytes of the frame in progress still expected, taken from the
  // header's length field.
  size_t payload_due = 0;
  // These are the port names passed to the opener, one per open.
  std::vector<std::string> names;
};

// The port holds no state of its own; every call reads or changes the shared Device. So a port
// opened again sees the same input, queued answers and counters.
class PlayedPort final : public snmp::SerialLinkPort {
 public:
  explicit PlayedPort(std::shared_ptr<Device> device) : device_(std::move(device)) {}
  bool ApplyLinkSettings() override { return true; }
  bool SendBreak(uint32_t) override {
    ++device_->breaks;
    return true;
  }
  // A line error takes precedence over a break, letting a test replace the device's answering
  // break with a framing error.
  snmp::LineEvent LineEvents() override {
    if (device_->line_error) return snmp::LineEvent::kLineError;
    return device_->answers_break && device_->breaks > 0 ? snmp::LineEvent::kBreak : snmp::LineEvent::kNone;
  }
  // A write of exactly header size while no payload is due is taken as a frame header. Other
  // writes count down the payload, capped so the count never wraps. When nothing more is due, the
  // next queued answer moves into the input.
  long Write(const uint8_t* data, size_t count) override {
    if (device_->fail_writes) return -1;
    device_->written.insert(device_->written.end(), data, data + count);
    if (device_->payload_due == 0 && count == snmp::kSerialHeaderSize) {
      // The length is bytes 4 and 5, low byte first. For example, 81 05 gives 0x0581 = 1409, and
      // 10 00 gives 16.
      device_->payload_due = data[4] | (data[5] << 8);
    } else {
      device_->payload_due -= std::min(count, device_->payload_due);
    }
    if (device_->payload_due == 0 && !device_->answers.empty()) {
      device_->input.insert(device_->input.end(), device_->answers.front().begin(), device_->answers.front().end());
      device_->answers.pop_front();
    }
    return static_cast<long>(count);
  }
  // A read returns what the device has sent; fewer bytes stand for a time-out.
  long Read(uint8_t* buffer, size_t count) override {
    if (device_->fail_reads) return -1;
    // This is set before the delay so the test can tell that a read has started and is now
    // waiting.
    device_->reading = true;
    std::this_thread::sleep_for(device_->read_delay);
    size_t n = 0;
    // It never waits for more bytes: it takes what is queued, up to count, and returns at once.
    for (; n < count && !device_->input.empty(); ++n) {
      buffer[n] = device_->input.front();
      device_->input.pop_front();
    }
    return static_cast<long>(n);
  }
  void PurgeInput() override {
    ++device_->purges;
    device_->input.clear();
  }
  bool Close() override { return true; }

 private:
  std::shared_ptr<Device> device_;
};

// Frame builds a header from MakeSerialHeader for the payload's size, followed by the payload
// itself.
Bytes Frame(uint8_t type, const Bytes& payload) {
  const snmp::SerialHeader header = snmp::MakeSerialHeader(type, static_cast<uint16_t>(payload.size()));
  return Cat({Bytes(header.begin(), header.end()), payload});
}

class SerialLinkTest : public SnmpFixture {
 protected:
  // Reopen(&target_) lets notices be read from the queue. The opener captures its own copy of the
  // device pointer, so every port it makes shares this test's Device.
  void SetUp() override {
    SnmpFixture::SetUp();
    Reopen(&target_);
    snmp::SetSerialLinkOpener([device = device_](const std::string& name) {
      ++device->opens;
      device->names.push_back(name);
      return std::make_unique<PlayedPort>(device);
    });
  }
  // The opener is cleared after the base teardown, so later tests never reach this fixture's
  // device.
  void TearDown() override {
    SnmpFixture::TearDown();
    snmp::SetSerialLinkOpener({});
  }
  // Sends a GetRequest for sysName.0 to `port`; the request id or 0.
  smiINT32 SendGet(const char* port) {
    Oid name{1, 3, 6, 1, 2, 1, 1, 5, 0};
    smiOID view = name.view();
    smiVALUE null = Null();
    const HSNMP_PDU pdu = SnmpCreatePdu(session(), SNMP_PDU_GET, 0, 0, 0, SnmpCreateVbl(session(), &view, &null));
    return SnmpSendMsg(session(), 0, SnmpStrToEntity(session(), port), Community("public"), pdu);
  }
  // Feed appends raw bytes with no frame around them, so tests can send cut or malformed frames.
  void Feed(const Bytes& bytes) { device_->input.insert(device_->input.end(), bytes.begin(), bytes.end()); }

  std::shared_ptr<Device> device_ = std::make_shared<Device>();
  platform::QueueTarget target_;
};

TEST_F(SerialLinkTest, HandshakeFrameAndReply) {
  const smiINT32 id = SendGet("COM3");
  ASSERT_NE(id, 0) << SnmpGetLastError(session());
  // The handshake sends three breaks and opens the port twice.
  EXPECT_EQ(device_->breaks, 3);
  EXPECT_EQ(device_->opens, 2) << "opened for the handshake, then again for plain use";
  EXPECT_EQ(device_->names.front(), "COM3");
  ASSERT_GE(device_->written.size(), 6u);
  const Bytes message(device_->written.begin() + 6, device_->written.end());
  // Six bytes in hex with spaces is 17 characters. The header the library wrote must match the one
  // MakeSerialHeader gives for the same payload.
  EXPECT_EQ(ToHex(Bytes(device_->written.begin(), device_->written.begin() + 6)),
            ToHex(Frame(0x00, message)).substr(0, 17));
  auto notice = target_.TryTake();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->message, snmp::kNotice);
  EXPECT_EQ(notice->wParam, 0u);

  // The reply carries request id 42, which SnmpRecvMsg returns.
  Feed(Frame(0x00, Message(Response(VarBind(SysName0(), Hex("04 02 6F 6B")), 42))));
  HSNMP_ENTITY src = 0, dst = 0;
  HSNMP_CONTEXT context = 0;
  HSNMP_PDU pdu = 0;
  EXPECT_EQ(SnmpRecvMsg(session(), &src, &dst, &context, &pdu), 42);

  device_->written.clear();
  ASSERT_NE(SendGet("COM3"), 0);
  EXPECT_EQ(device_->opens, 2) << "the link stays connected";
  ASSERT_EQ(SnmpClose(session()), 1u);
  // The disconnect frame has type FF and a zero length.
  EXPECT_EQ(ToHex(Bytes(device_->written.end() - 6, device_->written.end())), "2E 2C 3A FF 00 00")
      << "the disconnect frame";
  Adopt(SnmpOpen(nullptr, 0));
}

// In these cases "wrong start" differs only in the second byte (2E instead of 2C). The oversized
// frame declares 1409 bytes. The cut payload declares 16 bytes and sends 2.
TEST_F(SerialLinkTest, ReceiveFailures) {
  const Bytes reply = Message(Response(VarBind(SysName0(), Hex("05 00"))));
  const struct {
    const char* what;
    Bytes from_device;
    smiUINT32 error;
  } cases[] = {
      {"error frame from the device", Frame(0xFE, {}), SNMPAPI_TL_OTHER},
      {"header cut short", Hex("2E 2C 3A"), SNMPAPI_TL_TIMEOUT},
      {"nothing at all", {}, SNMPAPI_TL_TIMEOUT},
      {"wrong start", Cat({Hex("2E 2E 3A 00"), Hex("02 00")}), SNMPAPI_FAILURE},
      {"query frame where a message was due", Frame(0x01, {}), SNMPAPI_FAILURE},
      {"longer than the receive buffer", Hex("2E 2C 3A 00 81 05 30 00"), SNMPAPI_TL_PDU_TOO_BIG},
      {"payload cut short", Cat({Hex("2E 2C 3A 00 10 00"), Hex("30 0E")}), SNMPAPI_TL_TIMEOUT},
      {"payload that is no message", Frame(0x00, Hex("01 02 03")), SNMPAPI_OUTPUT_TRUNCATED},
  };
  // Sending first connects the link on COM1, so each receive below reads from the played device.
  ASSERT_NE(SendGet("COM1"), 0);
  for (const auto& c : cases) {
    // Clearing the input first leaves only the case's own bytes, whatever an earlier case left
    // unread.
    device_->input.clear();
    Feed(c.from_device);
    HSNMP_ENTITY src = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    EXPECT_EQ(SnmpRecvMsg(session(), &src, nullptr, &context, &pdu), 0) << c.what;
    EXPECT_EQ(SnmpGetLastError(session()), c.error) << c.what;
    EXPECT_EQ(src, 0u) << c.what;
  }
  EXPECT_GE(device_->purges, 2) << "an oversized frame purges the input";
  device_->fail_reads = true;
  HSNMP_ENTITY failed_src = 0;
  HSNMP_CONTEXT failed_context = 0;
  HSNMP_PDU failed_pdu = 0;
  EXPECT_EQ(SnmpRecvMsg(session(), &failed_src, nullptr, &failed_context, &failed_pdu), 0);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_TL_OTHER) << "a failed read is no time-out";
  device_->fail_reads = false;
  Feed(Frame(0x00, reply));
  HSNMP_ENTITY src = 0;
  HSNMP_CONTEXT context = 0;
  HSNMP_PDU pdu = 0;
  // The reply uses Response's default request id, 5.
  EXPECT_EQ(SnmpRecvMsg(session(), &src, nullptr, &context, &pdu), 5) << "the link survives an error frame";
}

TEST_F(SerialLinkTest, QueryFrame) {
  const HSNMP_ENTITY port = SnmpStrToEntity(session(), "COM2");
  // One answer is sent per frame written. The first fits the 8-byte buffer, the second is 18 bytes
  // and does not, and the third has type 00 instead of a query reply.
  device_->answers = {Frame(0x01, Text("v1.2")), Frame(0x01, Text("too long for eight")), Frame(0x00, {})};
  smiBYTE buffer[8] = {};
  EXPECT_EQ(SnmpSerialQuery(session(), port, sizeof buffer, buffer), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "v1.2");
  // A query goes out as type 01 with an empty payload.
  EXPECT_EQ(ToHex(Bytes(device_->written.begin(), device_->written.begin() + 6)), "2E 2C 3A 01 00 00");

  EXPECT_EQ(SnmpSerialQuery(session(), port, sizeof buffer, buffer), static_cast<smiINT32>(SNMPAPI_TL_PDU_TOO_BIG));
  EXPECT_EQ(SnmpSerialQuery(session(), port, sizeof buffer, buffer), 0) << "a reply of another type";

  device_->fail_writes = true;
  EXPECT_EQ(SnmpSerialQuery(session(), port, sizeof buffer, buffer), static_cast<smiINT32>(SNMPAPI_TL_UNDELIVERABLE));
  EXPECT_EQ(SnmpClose(session()), 0u) << "the disconnect frame cannot be written";
  // After the failed close, the error is read with a zero session handle.
  EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_TL_NOT_AVAILABLE);
  Adopt(SnmpOpen(nullptr, 0));
}

// Without an answering break the connect fails after one open. Setting the flag back shows a
// failed handshake leaves no state that blocks the next attempt.
TEST_F(SerialLinkTest, DeviceThatIgnoresTheBreakIsUndeliverable) {
  device_->answers_break = false;
  EXPECT_EQ(SendGet("COM4"), 0);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_TL_UNDELIVERABLE);
  EXPECT_EQ(device_->opens, 1);
  device_->answers_break = true;
  EXPECT_NE(SendGet("COM4"), 0) << "the next send tries the whole handshake again";
}

TEST_F(SerialLinkTest, ALineErrorInsteadOfTheAnsweringBreakFailsTheConnect) {
  device_->line_error = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendGet("COM4"), 0);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_TL_UNDELIVERABLE);
  // The connect must give up on the line error at once, well under 3 s instead of the full 6 s
  // wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "no wait for the full 6 s";
}

TEST_F(SerialLinkTest, AQueryOfAnEntityThatIsNoSerialPortFailsWithoutThrowing) {
  smiBYTE buffer[8] = {};
  // Neither an IP address nor the other address form may reach the serial opener, which the open
  // count checks afterwards.
  for (const char* address : {"127.0.0.1", "00000001-000000000001"}) {
    const HSNMP_ENTITY entity = SnmpStrToEntity(session(), address);
    ASSERT_NE(entity, 0u) << address;
    EXPECT_EQ(SnmpSerialQuery(session(), entity, sizeof buffer, buffer),
              static_cast<smiINT32>(SNMPAPI_TL_UNDELIVERABLE))
        << address;
  }
  EXPECT_EQ(device_->opens, 0);
}

// The reader thread sits 1.5 s inside Read. Meanwhile another session must open, resolve an
// address and close in under 1 s.
TEST_F(SerialLinkTest, ASlowDeviceDoesNotStallOtherCallers) {
  ASSERT_NE(SendGet("COM5"), 0);
  device_->read_delay = std::chrono::milliseconds(1500);
  std::thread reader([this] {
    HSNMP_ENTITY src = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    SnmpRecvMsg(session(), &src, nullptr, &context, &pdu);
  });
  while (!device_->reading) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  const HSNMP_SESSION other = SnmpOpen(nullptr, 0);
  EXPECT_NE(SnmpStrToEntity(other, "127.0.0.1"), 0u);
  EXPECT_EQ(SnmpClose(other), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000))
      << "the library lock is not held while the device is read";
  reader.join();
}

TEST_F(SerialLinkTest, NoTrapListeningOnTheLink) {
  const HSNMP_ENTITY port = SnmpStrToEntity(session(), "COM2");
  // Registering for traps on a serial entity returns 0 and sets SNMPAPI_TL_NOT_SUPPORTED.
  EXPECT_EQ(SnmpRegister(session(), port, 0, 0, nullptr, 1), 0u);
  EXPECT_EQ(SnmpGetLastError(session()), SNMPAPI_TL_NOT_SUPPORTED);
}

}  // namespace
