// A port session against a fake driver and a loopback server: relaying both
// ways, the COM port control option, connection failures and their messages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

#include "support/loopback_socket.h"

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

// Joins two byte vectors, for an expected stream made of the option offers followed by the
// settings.
Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

// Byte i is i * 7 + i / 256 cut to 8 bits: byte 0 is 0, while byte 256 is 1792 + 1 = 1793, which
// becomes 1. Blocks 256 bytes apart therefore differ, and a lost or repeated block shows.
Bytes Pattern(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return bytes;
}

// Each test owns a session over a fake driver, an event loop the test pumps itself, and a TCP peer
// that plays the device server. Members are destroyed in reverse order, so session_ goes first
// while the loop, status and peer it uses still exist, and the prompt is registered before
// anything can show a message.
class PortSessionTest : public ::testing::Test {
 protected:
  void Make(uint32_t flags) {
    // The earlier session, if any, is destroyed when the new one replaces it; the new FakeDriver
    // shares driver_, so settings made on the state carry over.
    session_ = std::make_unique<PortSession>(std::make_unique<FakeDriver>(driver_), loop_,
                                             std::string(), status_);
    // Creates COM3 against the peer's port; 0 means success.
    ASSERT_EQ(session_->CreateDriverPort({"127.0.0.1", peer_.port_text(), "COM3", flags}), 0);
    // Logging starts only after the create, so the log the tests read holds lines from the open
    // onward.
    status_.log.SetLogging(true);
  }
  void Open() {
    // Plays the program opening the port; the session connects within this call, since open() is
    // checked right after.
    session_->OpenChanged(true);
    ASSERT_TRUE(session_->open());
    // The peer then accepts the connection that the session made.
    ASSERT_TRUE(peer_.Accept());
  }
  // Plays the port thread: runs its event loop until `done` holds (or 5 s pass).
  bool PumpUntil(const std::function<bool()>& done) {
    // A five-second deadline turns a hang into a failed ASSERT.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Each round waits at most 20 ms for socket events before the condition is checked again.
      loop_.RunOnce(std::chrono::milliseconds(20));
    }
    return true;
  }
  // Taking also clears, so each call sees only the lines added since the last one.
  std::string Log() { return status_.log.TakePending(); }
  // The program writes as fast as the session takes its bytes, for `span`.
  void WriteFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    // 1022 bytes is what the session takes per DataWritten event, so each round offers exactly one
    // event's worth.
    const Bytes block = Pattern(1022);
    while (std::chrono::steady_clock::now() < end) {
      // written is refilled each round, whatever the session took.
      driver_->written = block;
      session_->DataWritten(1022);
    }
  }

  RecordingPrompt prompt_;
  TcpPeer peer_;
  std::shared_ptr<FakeDriverState> driver_ = std::make_shared<FakeDriverState>();
  platform::EventLoop loop_;
  PortStatus status_;
  std::unique_ptr<PortSession> session_;
};

TEST_F(PortSessionTest, RawRelaysBothWaysAndCounts) {
  Make(kPortFlagStrictBaud);
  // Creating the port passes strict baud to the driver and enables its events.
  EXPECT_TRUE(driver_->strict);
  EXPECT_TRUE(driver_->events_enabled);
  EXPECT_EQ(status_.text(), "Closed");
  Open();
  EXPECT_EQ(status_.text(), "Open");

  // Far more blocks than a receiver that naps between blocks could take in time.
  const Bytes from_server = Pattern(64 * 1024);
  peer_.Send(from_server);
  // Pumping the loop plays the port thread until every byte has reached the program.
  ASSERT_TRUE(PumpUntil([&] { return driver_->delivered.size() == from_server.size(); }));
  EXPECT_EQ(driver_->delivered, from_server);
  // rx_count counts the payload bytes received.
  EXPECT_EQ(status_.rx_count, 64 * 1024);

  // A large write is taken 1022 bytes per event.
  driver_->written = Pattern(5000);
  // Only 1022 of the 5000 bytes are read per event; the rest stays in written for later events.
  session_->DataWritten(5000);
  EXPECT_EQ(driver_->written.size(), 5000u - 1022u);
  EXPECT_EQ(peer_.Receive(1022), Pattern(1022));
  EXPECT_EQ(status_.tx_count, 1022);

  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("\r\n*** Virtual port (COM3) opened ***"));
  EXPECT_THAT(log, ::testing::ContainsRegex("\r\nGot [0-9]+ byte\\(s\\) from remote device"));
  // The log reports the 5000 bytes the event announced, not the 1022 taken.
  EXPECT_THAT(log, HasSubstr("\r\nPort received 5000 byte(s)."));
}

TEST_F(PortSessionTest, Rfc2217OffersForwardsAndEscapes) {
  Make(kPortFlagRfc2217);
  Open();
  // On connecting with RFC 2217, the session first sends six bytes of option offers.
  EXPECT_EQ(peer_.Receive(6), (Bytes{0xFF, 0xFB, 0x00, 0xFF, 0xFB, 0x2C}));

  session_->BaudRateChanged(9600);
  session_->LineControlChanged({2, 0, 8});
  session_->FlowControlChanged({0x09, 0x80, 0, 0});
  // The three changes produce 38 bytes in this order: 10 for the baud rate, three 7-byte messages
  // for the line control, and one 7-byte message for the flow control.
  EXPECT_EQ(peer_.Receive(10 + 21 + 7),
            (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0,  //
                   0xFF, 0xFA, 0x2C, 0x04, 0x02, 0xFF, 0xF0,                    //
                   0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0,                    //
                   0xFF, 0xFA, 0x2C, 0x02, 0x08, 0xFF, 0xF0,                    //
                   0xFF, 0xFA, 0x2C, 0x05, 0x03, 0xFF, 0xF0}));

  // Cleared so that the count below covers this write alone.
  status_.tx_count = 0;
  driver_->written = {0x10, 0xFF, 0x20};
  session_->DataWritten(3);
  // 0xFF in the program's data goes out doubled, and the doubled byte counts toward tx_count.
  EXPECT_EQ(peer_.Receive(4), (Bytes{0x10, 0xFF, 0xFF, 0x20}));
  EXPECT_EQ(status_.tx_count, 4) << "doubled bytes count as sent";

  // A doubled 0xFF and a command sequence arrive among the data bytes; only 0x41, one 0xFF and
  // 0x42 reach the program, and the command is logged instead.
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
  // With no listener, the connect in OpenChanged fails at once.
  peer_.StopListening();
  session_->OpenChanged(true);
  EXPECT_FALSE(session_->open());
  EXPECT_EQ(status_.text(), "Closed");
  // Exactly one message appears, and it names the port.
  EXPECT_THAT(prompt_.texts(),
              ElementsAre("Unable to open virtual port \"COM3\".\nEnsure that the server is "
                          "powered on and is on line."));
  // A failed open leaves the session able to connect on the next open.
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
  // The prompt is shared by both cases, so its texts pile up: one after the first case, two after
  // the second, with back() the newest. The two ways of ending give different codes.
  for (const Case& c : {Case{"reset", true, "Error (2746) "}, Case{"orderly close", false, "Error (2775) "}}) {
    SCOPED_TRACE(c.reason);
    Make(0);
    Open();
    if (c.reset) {
      peer_.Reset();
    } else {
      peer_.Drop();
    }
    // The session notices the end only while its loop runs.
    ASSERT_TRUE(PumpUntil([&] { return !session_->open(); }));
    EXPECT_EQ(status_.text(), "Closed");
    // Losing the connection closes it but keeps the driver port created.
    EXPECT_TRUE(session_->created());
    ASSERT_EQ(prompt_.texts().size(), c.reset ? 1u : 2u);
    EXPECT_EQ(prompt_.texts().back(),
              std::string(c.code) +
                  "communicating with remote server.\nVirtual port \"COM3\" closed. \nBefore "
                  "attempting to use this port again, \nbe sure to have your application 'Close' "
                  "then re-open it.");
    Open();  // the application closes and reopens the port: it connects again
    // Closed again so that the next case starts from a closed port.
    session_->OpenChanged(false);
  }
}

TEST_F(PortSessionTest, AFailureOfAClosedConnectionLeavesTheNextOneOpen) {
  Make(0);
  Open();
  peer_.Reset();  // the failure waits to be seen when the program closes
  // Gives the reset time to arrive before the loop has run even once, so the session has not yet
  // seen it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  session_->OpenChanged(false);
  // Closing acknowledges to the driver exactly once.
  EXPECT_EQ(driver_->closed_acks, 1);
  Open();
  // One loop pass gives any leftover failure from the old connection its chance to close the new
  // one; open() and the empty prompt list show that it did not.
  loop_.RunOnce(std::chrono::milliseconds(100));
  EXPECT_TRUE(session_->open());
  EXPECT_TRUE(prompt_.texts().empty());
  peer_.Send({0x61});
  // Data still flows over the new connection.
  ASSERT_TRUE(PumpUntil([&] { return driver_->delivered.size() == 1; }));
}

TEST_F(PortSessionTest, SlowReaderGetsEverythingAfterAPause) {
  Make(0);
  Open();
  // The first write takes 10 bytes; later writes take everything.
  driver_->accept_limits = {10};
  peer_.Send(Pattern(128));
  ASSERT_TRUE(PumpUntil([&] { return driver_->delivered.size() == 128; }));
  EXPECT_EQ(driver_->delivered, Pattern(128));
  // Two writes in all: the 10 bytes taken, then the other 118 in one more call.
  EXPECT_EQ(driver_->write_calls, 2);
}

TEST_F(PortSessionTest, DeletingClosesTheConnectionFirstAndARefusalKeepsThePort) {
  Make(0);
  Open();
  // A refused delete must still close the connection first.
  driver_->delete_ok = false;
  // The refusal is returned, the peer sees its connection end, and the port stays created.
  EXPECT_EQ(session_->DeleteDriverPort(), kDeleteRefused);
  EXPECT_TRUE(peer_.SeesEnd());
  EXPECT_TRUE(session_->created());
  driver_->delete_ok = true;
  // A second delete, now allowed, succeeds and logs the close line.
  EXPECT_EQ(session_->DeleteDriverPort(), kSessionOk);
  EXPECT_FALSE(session_->created());
  EXPECT_THAT(Log(), HasSubstr("\r\n*** Virtual port (COM3) closed ***\r\n"));
}

TEST_F(PortSessionTest, CreateFailures) {
  // Without a driver, the create fails with kNoDispatchInterface and shows a message.
  PortSession no_driver(nullptr, loop_, {}, status_);
  EXPECT_EQ(no_driver.CreateDriverPort({"127.0.0.1", "1", "COM3", 0}), kNoDispatchInterface);
  EXPECT_THAT(prompt_.texts(), ElementsAre("Unable to obtain COM Object pointer"));
  PortSession session(std::make_unique<FakeDriver>(driver_), loop_, {}, status_);
  // An empty port name is refused even though the driver would agree.
  EXPECT_EQ(session.CreateDriverPort({"127.0.0.1", "1", "", 0}), kCreateRefused);
  driver_->create_ok = false;
  // A driver that refuses gives the same code.
  EXPECT_EQ(session.CreateDriverPort({"127.0.0.1", "1", "COM3", 0}), kCreateRefused);
  // Opening after a failed create does not connect.
  session.OpenChanged(true);
  EXPECT_FALSE(session.open());
}

// Builds the LineState that CurrentLine reports to the session.
LineState Settings(int32_t baud, LineControl line, FlowControl flow) {
  LineState state;
  state.baud = baud;
  state.line = line;
  state.flow = flow;
  return state;
}

// A device server may go back to its defaults on every connection: each one
// gets the program's settings after the option offers, changed or not.
TEST_F(PortSessionTest, LineSettingsGoOutOnEveryConnection) {
  // Six bytes of offers come before the settings on each connection.
  const Bytes offers{0xFF, 0xFB, 0x00, 0xFF, 0xFB, 0x2C};
  const Bytes fast_8n1_no_flow{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x01, 0xC2, 0x00, 0xFF, 0xF0,  //
                               0xFF, 0xFA, 0x2C, 0x04, 0x01, 0xFF, 0xF0,                    //
                               0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0,                    //
                               0xFF, 0xFA, 0x2C, 0x02, 0x08, 0xFF, 0xF0,                    //
                               0xFF, 0xFA, 0x2C, 0x05, 0x01, 0xFF, 0xF0};
  const Bytes slow_7e2_hardware{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0,  //
                                0xFF, 0xFA, 0x2C, 0x04, 0x02, 0xFF, 0xF0,                    //
                                0xFF, 0xFA, 0x2C, 0x03, 0x03, 0xFF, 0xF0,                    //
                                0xFF, 0xFA, 0x2C, 0x02, 0x07, 0xFF, 0xF0,                    //
                                0xFF, 0xFA, 0x2C, 0x05, 0x03, 0xFF, 0xF0};
  struct Step {
    const char* reason;
    LineState line;
    Bytes expected;
  };
  const Step steps[] = {
      {"first open at 115200 8N1", Settings(115200, {0, 0, 8}, {0x01, 0x40, 0, 0}), fast_8n1_no_flow},
      {"reopen with the settings unchanged", Settings(115200, {0, 0, 8}, {0x01, 0x40, 0, 0}), fast_8n1_no_flow},
      {"reopen with other settings", Settings(9600, {2, 2, 7}, {0x09, 0x80, 0, 0}), slow_7e2_hardware},
  };
  Make(kPortFlagRfc2217);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.reason);
    // CurrentLine reports this step's settings when the connection is made.
    driver_->line = step.line;
    Open();
    // Each connection gets the offers followed by the full settings, even when they equal the ones
    // sent last time.
    EXPECT_EQ(peer_.Receive(offers.size() + step.expected.size()), Concat(offers, step.expected));
    // Closing lets the next step open a fresh connection.
    session_->OpenChanged(false);
  }
  const std::string log = Log();
  // The first connection's settings are logged as baud, then line control, then flow control.
  EXPECT_THAT(log, HasSubstr("\r\nBaudrate  modified (115200)\r\nLine control changed:\r\n   StopBits: 0 "
                             "Parity: 0 WrdLen: 8\r\nFlow control params changed:"));
  EXPECT_THAT(log, HasSubstr("\r\nBaudrate  modified (9600)"));

  // Raw connections carry no settings.
  Make(0);
  driver_->line = steps[2].line;
  Open();
  driver_->written = {0x41};
  session_->DataWritten(1);
  EXPECT_EQ(peer_.Receive(1), Bytes{0x41}) << "the data comes first";
}

// A block the program does not take is reported once; while a send then waits
// for room, the block is not delivered (and counted) a second time.
TEST_F(PortSessionTest, AFailedDeliveryIsNotRepeated) {
  Make(0);
  Open();
  // 101 limits: 10 bytes on the first write, then 100 writes that take nothing, then no limit.
  driver_->accept_limits.assign(101, 0);
  driver_->accept_limits.front() = 10;  // then nothing, 100 times; then everything
  peer_.Send(Pattern(128));
  // The delivery that keeps failing is reported in a single message.
  ASSERT_TRUE(PumpUntil([&] { return !prompt_.texts().empty(); }));
  EXPECT_THAT(prompt_.texts(), ElementsAre("Error (ffffff9c) processing data received from remote device"));

  // The server stops reading; the program writes until the send waits, then closes.
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    driver_->port_open = false;
  });
  // Writes for 1.5 s; with the server not reading, a send comes to wait for room until the close
  // ends the wait.
  WriteFor(std::chrono::milliseconds(1500));
  closer.join();
  // The program received only the first 10 bytes: the failed block was never offered again.
  EXPECT_EQ(driver_->delivered, Bytes(Pattern(10)));
  // rx_count counts the 128 bytes once.
  EXPECT_EQ(status_.rx_count, 128);
  // Still only one message.
  EXPECT_EQ(prompt_.texts().size(), 1u);
}

// Filling a listener's accept queue leaves further connects unanswered.
struct SilentListener {
  // Three non-blocking connects fill the listener's queue, and the pause lets them reach it before
  // the test connects.
  SilentListener() {
    listener = test_support::ListenOnLoopback(0, 0, &port);
    sockaddr_in address = test_support::LoopbackAddress(port);
    for (int& fd : queued) {
      fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~SilentListener() {
    // Closes the queued connects and then the listener.
    for (int fd : queued) ::close(fd);
    ::close(listener);
  }
  int listener = -1;
  uint16_t port = 0;
  // -1 until the constructor fills them.
  int queued[3] = {-1, -1, -1};
};

// Neither a connect that is never answered nor a server that never reads holds
// the port: a close of the program, or a delete or stop, ends the wait at once.
TEST_F(PortSessionTest, AServerThatNeverAnswersOrNeverReadsDoesNotHoldThePort) {
  struct Case {
    const char* reason;
    bool by_close;  // else by a stop request
  };
  for (const Case& c : {Case{"program closes", true}, Case{"port thread stops", false}}) {
    SCOPED_TRACE(c.reason);
    std::atomic<bool> stop{false};
    // After 300 ms, ends the wait in one of two ways: the program closing the port or a stop
    // request.
    auto end_wait = [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (c.by_close) driver_->port_open = false;
      else stop = true;
    };
    SilentListener silent;
    // This session connects to the silent listener instead of the peer.
    session_ = std::make_unique<PortSession>(std::make_unique<FakeDriver>(driver_), loop_, std::string(), status_);
    ASSERT_EQ(session_->CreateDriverPort({"127.0.0.1", std::to_string(silent.port), "COM3", 0}), 0);
    // The session polls this to learn whether to stop waiting.
    session_->SetStopRequest([&] { return stop.load(); });
    // Reset, because the previous case left it false.
    driver_->port_open = true;
    std::thread ender(end_wait);
    const auto start = std::chrono::steady_clock::now();
    // Blocks in the unanswered connect until end_wait acts.
    session_->OpenChanged(true);
    ender.join();
    // Under a second means the wait ended soon after end_wait acted.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(session_->open());
    EXPECT_EQ(status_.text(), "Closed");
    EXPECT_TRUE(prompt_.texts().empty()) << "no message for a connect given up";

    // A server that accepts and never reads.
    stop = false;
    driver_->port_open = true;
    Make(0);
    session_->SetStopRequest([&] { return stop.load(); });
    Open();
    std::thread ender2(end_wait);
    // Writes until sends wait for room, a wait that end_wait then ends.
    WriteFor(std::chrono::milliseconds(1500));
    ender2.join();
    // Data written after that wait must not be sent on close.
    driver_->written = Pattern(100);
    session_->OpenChanged(false);
    EXPECT_FALSE(session_->open());
    EXPECT_TRUE(driver_->written.empty()) << "what the program wrote for the closed connection is dropped";
  }
}

// With IXON on the program's side, the device's stop character holds the
// program's output back until the start character; neither reaches the program.
TEST_F(PortSessionTest, DeviceStopAndStartCharactersPauseTheProgramsOutput) {
  // Runs raw and with RFC 2217; the driver state is shared by both runs, so delivered is cleared
  // each time.
  for (const uint32_t flags : {0u, kPortFlagRfc2217}) {
    SCOPED_TRACE(flags);
    Make(flags);
    LineState xon = Settings(9600, {0, 0, 8}, {0x01, 0x43, 0, 0});
    driver_->line = xon;
    driver_->delivered.clear();
    Open();
    // 0x13 acts as the stop character: a and b reach the program, the 0x13 does not, and output
    // pauses.
    peer_.Send({0x61, 0x13, 0x62});
    ASSERT_TRUE(PumpUntil([&] { return driver_->delivered.size() == 2; }));
    EXPECT_TRUE(driver_->output_paused);
    driver_->written = {0x41};
    session_->DataWritten(1);
    // While output is paused, DataWritten takes nothing.
    EXPECT_EQ(driver_->written.size(), 1u) << "nothing is taken while stopped";
    // 0x11 acts as the start character: output resumes and only c is delivered.
    peer_.Send({0x11, 0x63});
    ASSERT_TRUE(PumpUntil([&] { return driver_->delivered.size() == 3; }));
    EXPECT_EQ(driver_->delivered, (Bytes{0x61, 0x62, 0x63}));
    EXPECT_FALSE(driver_->output_paused);
    // Closed so that the next flag set starts from a closed port.
    session_->OpenChanged(false);
  }
}

}  // namespace
}  // namespace ports
