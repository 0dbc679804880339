// The program itself: `corvane port ...` edits the stored definitions,
// `corvane --headless` serves them to pyserial until it is stopped.

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "echo_server.h"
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

}  // namespace
