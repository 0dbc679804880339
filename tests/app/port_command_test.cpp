// `corvane port ...` as a user runs it: its answers to --help, a settings file
// that cannot be written, and a hand-edited file with what a terminal must
// not get raw.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace {

// status stays -1 when popen fails or when the program did not end through a normal exit, so a
// test sees -1 rather than a misleading exit code in both cases.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

class PortCommandTest : public ::testing::Test {
 protected:
  // corvane --settings <settings> ARGS, its exit status and both streams.
  ProgramRun Corvane(const std::string& settings, const std::string& args) {
    // popen reads only the child's standard output, so standard error is redirected by the shell
    // into a file in the temporary folder and read back after pclose, once the child has finished
    // writing it.
    const std::string err_file = dir_.File("stderr");
    // The settings path and the error file are wrapped in single quotes for the shell, while args
    // is appended bare so the shell splits it into separate words.
    const std::string command =
        std::string(CORVANE_PROGRAM) + " --settings '" + settings + "' " + args + " 2>'" + err_file + "'";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    // A child ended by a signal is reported as -1, the same value as a failed popen.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(err_file);
    std::stringstream text;
    text << err.rdbuf();
    run.err = text.str();
    return run;
  }
  TempDir dir_;
  // dir_ is declared first, so it is constructed before this initializer calls dir_.File.
  std::string settings_ = dir_.File("corvane.reg");
};

// The port list test expects exactly this COM6 definition back as its first output line.
constexpr char kAdd[] = "port add COM6 --ip 192.0.2.7 --tcp 9100 --hw 00204A000001 --device-port 0";

TEST_F(PortCommandTest, EveryCommandAnswersHelpWithItsOwnUsage) {
  const struct {
    const char* args;
    const char* usage;
  } cases[] = {
      {"--help", "Usage: corvane "},
      {"--headless --help", "Usage: corvane "},
      {"view list --help", "usage: corvane view list\n"},
      {"view show Office -h", "usage: corvane view list\n"},
      {"discover --help", "usage: corvane discover "},  // answers without searching
  };
  for (const auto& c : cases) {
    const ProgramRun run = Corvane(settings_, c.args);
    EXPECT_EQ(run.status, 0) << c.args;
    // rfind with position 0 can only match at index 0, so this checks that the output starts with
    // the usage text.
    EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << c.args << ": " << run.out;
  }
}

TEST_F(PortCommandTest, EveryPortCommandAnswersHelp) {
  // All four forms, including remove with -h, answer with the same port usage block.
  for (const char* args : {"port --help", "port list --help", "port add --help", "port remove COM3 -h"}) {
    const ProgramRun run = Corvane(settings_, args);
    EXPECT_EQ(run.status, 0) << args;
    EXPECT_EQ(run.out.rfind("usage: corvane port list\n", 0), 0u) << args << ": " << run.out;
  }
  // Checking that the settings file does not exist proves that help did not touch it.
  EXPECT_FALSE(std::filesystem::exists(settings_)) << "help writes nothing";
}

// A folder that cannot be made even by root: its parent is a regular file.
TEST_F(PortCommandTest, AnAddThatCannotBeWrittenSaysSoOnceAndFails) {
  // Creates "blocker" as a regular file, so no folder can be created beneath it.
  std::ofstream(dir_.File("blocker")) << "x";
  const ProgramRun run = Corvane(dir_.File("blocker/settings/corvane.reg"), kAdd);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "") << "nothing claims to be stored";
  // Searching again from at + 1 counts every separate occurrence, so a message printed twice gives
  // 2.
  size_t reports = 0;
  for (size_t at = run.err.find("cannot write settings file"); at != std::string::npos;
       at = run.err.find("cannot write settings file", at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u) << run.err;
}

TEST_F(PortCommandTest, ListShowsStoredPortsAndEscapesWhatIsNotPrintable) {
  // ASSERT stops the test here, because the list check means nothing if the add failed.
  ASSERT_EQ(Corvane(settings_, kAdd).status, 0);
  {
    // Appends a section by hand after the one the program wrote. The value contains backslash
    // escapes that stand for bytes that are not printable.
    std::ofstream file(settings_, std::ios::app | std::ios::binary);
    file << "[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane\\Ports\\COM9]\n"
         << "\"DevHwAddr\"=\"00\\x1b[2J\\x00FAKE\"\n\"DevIpAddr\"=\"192.0.2.9\"\n\"DevTcpPrt\"=\"9100\"\n";
  }
  const ProgramRun run = Corvane(settings_, "port list");
  EXPECT_EQ(run.status, 0);
  // Only COM6 is listed. COM9 is reported on standard error with its value escaped again, not
  // written raw, and the exit status is still 0.
  EXPECT_EQ(run.out, "COM6 ip 192.0.2.7 tcp 9100 hw 00204A000001 device-port 0 raw\n");
  EXPECT_EQ(run.err,
            "corvane port: COM9 is not valid and is not served: DevHwAddr \"00\\x1b[2J\\x00FAKE\" is not 12 "
            "hexadecimal digits\n");
}

}  // namespace
