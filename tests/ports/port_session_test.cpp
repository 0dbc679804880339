// A port session against a fake driver and a loopback server: relaying both
// ways, the COM port control option, connection failures and their messages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numeric>

#include "fake_driver.h"
#include "ports/port_session.h"
#include "tcp_peer.h"

namespace ports {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::FakeDriver;
using testing::FakeDriverState;
using testing::RecordingPrompt;
using testing::TcpPeer;
using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return bytes;
}

class PortSessionTest : public ::testing::Test {
 protected:
  void Make(uint32_t flags) {
    session_ = std::make_unique<PortSession>(std::make_unique<FakeDriver>(driver_), self_,
                                             std::string(), status_);
    ASSERT_EQ(session_->CreateDriverPort({"127.0.0.1", peer_.port_text(), "COM3", flags}), 0);
    status_.log.SetLogging(true);
  }
  void Open() {
    session_->OpenChanged(true);
    ASSERT_TRUE(session_->open());
    ASSERT_TRUE(peer_.Accept());
  }
  // Plays the port thread: hands the worker's reports to the session until
  // `done` holds (or 5 s pass).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (auto m = self_.Take(std::chrono::milliseconds(20)); m && m->message == kDataArrivedMessage)
        session_->OnDataArrived(static_cast<intptr_t>(m->wParam), m->lParam);
    }
    return true;
  }
  // Hands on every queued report.
  void Drain() {
    while (auto m = self_.Take(std::chrono::milliseconds(100))) {
      if (m->message == kDataArrivedMessage)
        session_->OnDataArrived(static_cast<intptr_t>(m->wParam), m->lParam);
    }
  }
  std::string Log() { return status_.log.TakePending(); }

  RecordingPrompt prompt_;
  TcpPeer peer_;
  std::shared_ptr<FakeDriverState> driver_ = std::make_shared<FakeDriverState>();
  platform::QueueTarget self_;
  PortStatus status_;
  std::unique_ptr<PortSession> session_;
};

TEST_F(PortSessionTest, RawRelaysBothWaysAndCounts) {
  Make(kPortFlagStrictBaud);
  EXPECT_TRUE(driver_->strict);
  EXPECT_TRUE(driver_->events_enabled);
  EXPECT_EQ(status_.text(), "Closed");
  Open();
  EXPECT_EQ(status_.text(), "Open");

  // Far more blocks than a receiver that naps between blocks could take in time.
  const Bytes from_server = Pattern(64 * 1024);
  peer_.Send(from_server);
  ASSERT_TRUE(PumpUntil([&] { return driver_->delivered.size() == from_server.size(); }));
  EXPECT_EQ(driver_->delivered, from_server);
  EXPECT_EQ(status_.rx_count, 64 * 1024);

  // A large write is taken 1022 bytes per event.
  driver_->written = Pattern(5000);
  session_->DataWritten(5000);
  EXPECT_EQ(driver_->written.size(), 5000u - 1022u);
  EXPECT_EQ(peer_.Receive(1022), Pattern(1022));
  EXPECT_EQ(status_.tx_count, 1022);

  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("\r\n*** Virtual port (COM3) opened ***"));
  EXPECT_THAT(log, HasSubstr("\r\nGot 128 byte(s) from remote device"));
  EXPECT_THAT(log, HasSubstr("\r\nPort received 5000 byte(s)."));
}

TEST_F(PortSessionTest, Rfc2217OffersForwardsAndEscapes) {
  Make(kPortFlagRfc2217);
  Open();
  EXPECT_EQ(peer_.Receive(6), (Bytes{0xFF, 0xFB, 0x00, 0xFF, 0xFB, 0x2C}));

  session_->BaudRateChanged(9600);
  session_->LineControlChanged({2, 0, 8});
  session_->FlowControlChanged({0x09, 0x80, 0, 0});
  EXPECT_EQ(peer_.Receive(10 + 21 + 7),
            (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0,  //
                   0xFF, 0xFA, 0x2C, 0x04, 0x02, 0xFF, 0xF0,                    //
                   0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0,                    //
                   0xFF, 0xFA, 0x2C, 0x02, 0x08, 0xFF, 0xF0,                    //
                   0xFF, 0xFA, 0x2C, 0x05, 0x03, 0xFF, 0xF0}));

  status_.tx_count = 0;
  driver_->written = {0x10, 0xFF, 0x20};
  session_->DataWritten(3);
  EXPECT_EQ(peer_.Receive(4), (Bytes{0x10, 0xFF, 0xFF, 0x20}));
  EXPECT_EQ(status_.tx_count, 4) << "doubled bytes count as sent";

  peer_.Send({0x41, 0xFF, 0xFF, 0x42, 0xFF, 0xFA, 0x2C, 0x65, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0});
  ASSERT_TRUE(PumpUntil([&] { return driver_->delivered.size() == 3; }));
  EXPECT_EQ(driver_->delivered, (Bytes{0x41, 0xFF, 0x42}));

  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("\r\nBaudrate  modified (9600)"));
  EXPECT_THAT(log, HasSubstr("\r\nLine control changed:\r\n   StopBits: 2 Parity: 0 WrdLen: 8"));
  EXPECT_THAT(log, HasSubstr("\r\nFlow control params changed:\r\n   Hand: 0x00000009 Repl: "
                             "0x00000080 XON lim:0x00000000 XOFF lim: 0x00000000"));
  EXPECT_THAT(log, HasSubstr("\r\nReceived Telnet command from server:\r\n\t0xFF 0xFA 0x2C 0x65 "
                             "0x00 0x00 0x25 0x80 0xFF 0xF0 "));
}

TEST_F(PortSessionTest, UnreachableServerThenLaterOpenConnects) {
  Make(0);
  peer_.StopListening();
  session_->OpenChanged(true);
  EXPECT_FALSE(session_->open());
  EXPECT_EQ(status_.text(), "Closed");
  EXPECT_THAT(prompt_.texts(),
              ElementsAre("Unable to open virtual port \"COM3\".\nEnsure that the server is "
                          "powered on and is on line."));
  peer_.ListenAgain();
  Open();
  EXPECT_EQ(status_.text(), "Open");
}

TEST_F(PortSessionTest, ServerResetOrCloseEndsTheConnectionWithAMessage) {
  struct Case {
    const char* reason;
    bool reset;
    const char* code;
  };
  for (const Case& c : {Case{"reset", true, "Error (2746) "}, Case{"orderly close", false, "Error (2775) "}}) {
    SCOPED_TRACE(c.reason);
    Make(0);
    Open();
    if (c.reset) {
      peer_.Reset();
    } else {
      peer_.Drop();
    }
    ASSERT_TRUE(PumpUntil([&] { return !session_->open(); }));
    EXPECT_EQ(status_.text(), "Closed");
    EXPECT_TRUE(session_->created());
    ASSERT_EQ(prompt_.texts().size(), c.reset ? 1u : 2u);
    EXPECT_EQ(prompt_.texts().back(),
              std::string(c.code) +
                  "communicating with remote server.\nVirtual port \"COM3\" closed. \nBefore "
                  "attempting to use this port again, \nbe sure to have your application 'Close' "
                  "then re-open it.");
    Open();  // the application closes and reopens the port: it connects again
    session_->OpenChanged(false);
  }
}

TEST_F(PortSessionTest, StaleFailureReportLeavesANewerConnectionOpen) {
  Make(0);
  Open();
  peer_.Reset();  // the worker reports the failure; the report stays queued
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  session_->OpenChanged(false);
  EXPECT_EQ(driver_->closed_acks, 1);
  Open();
  Drain();
  EXPECT_TRUE(session_->open());
  EXPECT_TRUE(prompt_.texts().empty());
  peer_.Send({0x61});
  ASSERT_TRUE(PumpUntil([&] { return driver_->delivered.size() == 1; }));
}

TEST_F(PortSessionTest, SlowReaderGetsEverythingAfterAPause) {
  Make(0);
  Open();
  driver_->accept_limits = {10};
  peer_.Send(Pattern(128));
  ASSERT_TRUE(PumpUntil([&] { return driver_->delivered.size() == 128; }));
  EXPECT_EQ(driver_->delivered, Pattern(128));
  EXPECT_EQ(driver_->write_calls, 2);
}

TEST_F(PortSessionTest, DeletingClosesTheConnectionFirstAndARefusalKeepsThePort) {
  Make(0);
  Open();
  driver_->delete_ok = false;
  EXPECT_EQ(session_->DeleteDriverPort(), kDeleteRefused);
  EXPECT_TRUE(peer_.SeesEnd());
  EXPECT_TRUE(session_->created());
  driver_->delete_ok = true;
  EXPECT_EQ(session_->DeleteDriverPort(), kSessionOk);
  EXPECT_FALSE(session_->created());
  EXPECT_THAT(Log(), HasSubstr("\r\n*** Virtual port (COM3) closed ***\r\n"));
}

TEST_F(PortSessionTest, CreateFailures) {
  PortSession no_driver(nullptr, self_, {}, status_);
  EXPECT_EQ(no_driver.CreateDriverPort({"127.0.0.1", "1", "COM3", 0}), kNoDispatchInterface);
  EXPECT_THAT(prompt_.texts(), ElementsAre("Unable to obtain COM Object pointer"));
  PortSession session(std::make_unique<FakeDriver>(driver_), self_, {}, status_);
  EXPECT_EQ(session.CreateDriverPort({"127.0.0.1", "1", "", 0}), kCreateRefused);
  driver_->create_ok = false;
  EXPECT_EQ(session.CreateDriverPort({"127.0.0.1", "1", "COM3", 0}), kCreateRefused);
  session.OpenChanged(true);
  EXPECT_FALSE(session.open());
}

}  // namespace
}  // namespace ports
