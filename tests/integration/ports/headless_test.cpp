// The program itself: `corvane port ...` edits the stored definitions,
// `corvane --headless` serves them to pyserial until it is stopped.

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "echo_server.h"
#include "support/loopback_socket.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;
using test_support::ChildProcess;

std::string Program() {
  const char* bin = std::getenv("CORVANE_BIN_DIR");
  return std::string(bin ? bin : ".") + "/corvane";
}

size_t Links(const std::string& dir) {
  size_t count = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* entry = ::readdir(d)) count += std::string(entry->d_name).rfind("COM", 0) == 0;
    ::closedir(d);
  }
  return count;
}

class HeadlessTest : public ::testing::Test {
 protected:
  // Runs `corvane --settings <file> args...` to its end.
  int Run(std::vector<std::string> args, std::string* output = nullptr) {
    args.insert(args.begin(), {Program(), "--settings", settings_});
    ChildProcess program(args);
    const std::string text = program.ReadAll();
    if (output) *output = text;
    return program.Wait();
  }
  std::unique_ptr<ChildProcess> Serve() {
    auto program = std::make_unique<ChildProcess>(std::vector<std::string>{
        Program(), "--settings", settings_, "--headless", "--port-dir", port_dir_, "--log"});
    EXPECT_THAT(program->ReadUntilText("corvane: serving"), HasSubstr("serving 2 virtual port(s)"));
    return program;
  }
  std::string Echo(int n) {
    ChildProcess client({"/usr/bin/python3", SERIAL_CLIENT, "echo", port_dir_ + "/COM" + std::to_string(n)});
    return client.ReadAll();
  }

  TempDir dir_;
  const std::string settings_ = dir_.File("corvane.reg");
  const std::string port_dir_ = dir_.File("ports");
};

TEST_F(HeadlessTest, BadDefinitionsAreRefusedAndNothingIsWritten) {
  const std::vector<std::string> good = {"port", "add", "COM40", "--ip", "127.0.0.1", "--tcp", "9100",
                                         "--hw", "00204A000001", "--device-port", "0"};
  struct Case {
    size_t index;
    const char* value;
  };
  for (const Case& c : {Case{2, "COM0"}, Case{2, "COM256"}, Case{4, "127.0.0"}, Case{6, "0"},
                        Case{6, "65536"}, Case{8, "00204A00001"}}) {
    std::vector<std::string> args = good;
    args[c.index] = c.value;
    EXPECT_EQ(Run(args), 2) << c.value;
  }
  EXPECT_NE(::access(settings_.c_str(), F_OK), 0) << "no settings file was written";
}

TEST_F(HeadlessTest, ServesStoredPortsAndRemovesItsLinks) {
  EchoServer server;
  for (const char* name : {"COM40", "COM41"}) {
    ASSERT_EQ(Run({"port", "add", name, "--ip", "127.0.0.1", "--tcp", server.port_text(), "--hw",
                   "00204A000001", "--device-port", "0"}),
              0);
  }
  std::string list;
  ASSERT_EQ(Run({"port", "list"}, &list), 0);
  EXPECT_EQ(list, "COM40 ip 127.0.0.1 tcp " + server.port_text() +
                      " hw 00204A000001 device-port 0 raw\n"
                      "COM41 ip 127.0.0.1 tcp " + server.port_text() +
                      " hw 00204A000001 device-port 0 raw\n");

  auto program = Serve();
  EXPECT_EQ(Links(port_dir_), 2u);
  EXPECT_THAT(Echo(41), HasSubstr("OK 256"));
  EXPECT_THAT(program->ReadUntilText("closed ***"), HasSubstr("COM41: *** Virtual port (COM41) opened ***\n"));
  program->Signal(SIGTERM);
  EXPECT_EQ(program->Wait(), 0);
  EXPECT_EQ(Links(port_dir_), 0u);

  // Killed outright, it leaves its links; the next start clears them.
  program = Serve();
  program->Signal(SIGKILL);
  program->Wait();
  EXPECT_EQ(Links(port_dir_), 2u);
  program = Serve();
  EXPECT_THAT(Echo(40), HasSubstr("OK 256"));
  program->Signal(SIGINT);
  EXPECT_EQ(program->Wait(), 0);
  EXPECT_EQ(Links(port_dir_), 0u);

  ASSERT_EQ(Run({"port", "remove", "COM41"}), 0);
  EXPECT_EQ(Run({"port", "remove", "COM41"}), 1);
  ASSERT_EQ(Run({"port", "list"}, &list), 0);
  EXPECT_THAT(list, ::testing::StartsWith("COM40 "));
  EXPECT_THAT(list, ::testing::Not(HasSubstr("COM41")));
}

// Fills a listener's accept queue so that further connects are never
// answered; the queued connections are established but never read.
struct UnreadListener {
  explicit UnreadListener(int backlog, int queued_count) {
    listener = test_support::ListenOnLoopback(0, backlog, &port);
    sockaddr_in address = test_support::LoopbackAddress(port);
    for (int i = 0; i < queued_count; ++i) {
      queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
      ::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  ~UnreadListener() {
    for (int fd : queued) ::close(fd);
    ::close(listener);
  }
  int listener = -1;
  uint16_t port = 0;
  std::vector<int> queued;
};

// A server that never reads what a program floods it with, one whose connect
// is never answered, and one that floods a program that never reads: SIGTERM
// ends the run within 2 s all the same, with every link removed.
TEST_F(HeadlessTest, StopsWithinTwoSecondsWhateverTheServerDoes) {
  struct Case {
    const char* reason;
    int backlog, queued;  // an unread listener, unless the server floods
    bool flood;
    std::vector<std::string> client;
  };
  const Case cases[] = {
      {"server never reads", 8, 0, false, {"--timeout", "30", "stream", "10000000"}},
      {"connect never answered", 0, 3, false, {"open"}},
      {"server floods a program that never reads", 0, 0, true, {"open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    UnreadListener unread(c.backlog, c.queued);
    EchoServer flooder;
    flooder.Flood();
    const std::string tcp_port = c.flood ? flooder.port_text() : std::to_string(unread.port);
    ASSERT_EQ(Run({"port", "add", "COM42", "--ip", "127.0.0.1", "--tcp", tcp_port, "--hw", "00204A000001",
                   "--device-port", "0"}),
              0);
    ChildProcess program({Program(), "--settings", settings_, "--headless", "--port-dir", port_dir_, "--log"});
    ASSERT_THAT(program.ReadUntilText("corvane: serving"), HasSubstr("serving 1 virtual port(s)"));
    std::vector<std::string> args{"/usr/bin/python3", SERIAL_CLIENT};
    args.insert(args.end(), c.client.begin(), c.client.end());
    args.push_back(port_dir_ + "/COM42");
    ChildProcess client(args);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (c.flood) {
      EXPECT_EQ(flooder.connections(), 1);
    }
    const auto start = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(std::chrono::seconds(10)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(Links(port_dir_), 0u);
    client.Stop();
    ASSERT_EQ(Run({"port", "remove", "COM42"}), 0);
  }
}

// --log into a pipe that nobody reads: the relay goes on, the lines that
// could not be written are counted, and a later line says how many.
TEST_F(HeadlessTest, AnUnreadLogDoesNotHoldTheRelay) {
  EchoServer server;
  ASSERT_EQ(Run({"port", "add", "COM43", "--ip", "127.0.0.1", "--tcp", server.port_text(), "--hw", "00204A000001",
                 "--device-port", "0"}),
            0);
  ChildProcess program({Program(), "--settings", settings_, "--headless", "--port-dir", port_dir_, "--log"});
  ASSERT_THAT(program.ReadUntilText("corvane: serving"), HasSubstr("serving 1 virtual port(s)"));
  // The program's output is not read while the client streams: the
  // "Got 128 byte(s)" lines alone are many times what a pipe holds.
  ChildProcess client({"/usr/bin/python3", SERIAL_CLIENT, "stream", "4000000", port_dir_ + "/COM43"});
  EXPECT_THAT(client.ReadAll(), HasSubstr("OK 4000000"));
  EXPECT_EQ(client.Wait(), 0);
  program.Stdout();  // the reader catches up; the next lines get through
  ChildProcess again({"/usr/bin/python3", SERIAL_CLIENT, "echo", port_dir_ + "/COM43"});
  EXPECT_THAT(again.ReadAll(), HasSubstr("OK 256"));
  EXPECT_THAT(program.ReadUntilText("dropped"), HasSubstr("log line(s) dropped: the output was not read"));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(std::chrono::seconds(2)), 0);
}

}  // namespace
