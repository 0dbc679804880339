// `corvane discover` and `corvane view show` as a user runs them, against the
// simulator on loopback, with a settings file of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "devsim_process.h"
#include "support/temp_dir.h"

namespace {

struct CommandRun {
  int status;
  std::string out;
};

// Runs the binary through the shell with `args` pasted in unquoted, so quotes inside `args` are
// read by the shell; for example, '127.81.10.*' reaches the program as one argument instead of
// being expanded as a glob. Standard error is thrown away, so `out` holds standard output only.
// The status is -1 when popen fails or the program does not exit normally.
CommandRun Corvane(const std::string& settings, const std::string& args) {
  const std::string command = std::string(CORVANE_BINARY) + " --settings " + settings + " " + args + " 2>/dev/null";
  CommandRun run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Counts newline characters, so a last line with no trailing newline is not counted; for example,
// "a\nb" gives 1.
size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(DiscoverCommandTest, SearchesPrintsAndRefuses) {
  DevsimProcess sim({"--devices", "4", "--first-address", "127.81.10.1", "--discovery-port", "4306"});
  ASSERT_TRUE(sim.Ready());
  const std::string settings = sim.Dir() + "/settings.reg";

  const CommandRun json = Corvane(settings, "discover --port 4306 --timeout 300 --json '127.81.10.*' 127.81.10.2");
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(Lines(json.out), 4u) << json.out;  // the listed address is one of the four
  EXPECT_NE(json.out.find("\"ip\":\"127.81.10.2\""), std::string::npos);
  EXPECT_NE(json.out.find("\"ports\":[{\"index\":0"), std::string::npos);

  const CommandRun table = Corvane(settings, "discover --port 4306 --timeout 300 --local --broadcast 127.81.10.255");
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(Lines(table.out), 5u) << table.out;  // a header and four devices
  // rfind with position 0 only matches at the start, so this checks that the header is the first
  // line.
  EXPECT_EQ(table.out.rfind("System Name", 0), 0u);

  // Exit status 2 is expected for each refused argument: an unknown entry form, port zero, and an
  // unknown view.
  EXPECT_EQ(Corvane(settings, "discover 'Multicast<0>'").status, 2);
  EXPECT_EQ(Corvane(settings, "discover --port 0 127.0.0.1").status, 2);
  EXPECT_EQ(Corvane(settings, "discover --view Nowhere").status, 2);
  // The settings path is never created by the test, so the file only exists if one of these
  // commands wrote it.
  std::ifstream written(settings);
  EXPECT_FALSE(written.good()) << "a refused or read-only command wrote the settings";
}

TEST(DiscoverCommandTest, ViewShowPrintsTheLoadedValuesWithFallbacks) {
  TempDir dir;
  const std::string settings = dir.File("settings.reg");
  // The Demo view stores an unknown column "Fax", a width "abc" and a sort column; the assertion
  // below expects only the known columns, the widths 140 and 100, and "System Name" as the sort
  // column.
  std::ofstream(settings) << "REGEDIT4\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane\\Views\\TCP/IP]\n"
                             "\"Type\"=dword:00000002\n\"Icons\"=dword:00000007\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane\\Views\\TCP/IP\\Demo]\n"
                             "\"Type\"=dword:00000006\n\"Icons\"=dword:00000010\n"
                             "\"Columns\"=\"System Name,IP Address,Fax,Port #\"\n\"Sort\"=\"IP Address\"\n"
                             "\"ColWidths\"=\"120,abc\"\n\"dev0\"=\"127.77.0.*\"\n";
  // "demo" is expected to find the view stored as "Demo".
  const CommandRun show = Corvane(settings, "view show demo --json");
  EXPECT_EQ(show.status, 0);
  EXPECT_EQ(show.out,
            "{\"name\":\"Demo\",\"type\":6,\"path\":\"Views\\\\TCP/IP\\\\Demo\",\"columns\":[\"System Name\",\"IP Address\"],"
            "\"widths\":[140,100],\"sort\":{\"column\":\"System Name\",\"descending\":false},"
            "\"filter\":{\"column\":null,\"values\":[]},\"refresh\":0,\"search_local\":true,"
            "\"search_listed\":false,\"search_list\":[\"127.77.0.*\"]}\n");
  const CommandRun list = Corvane(settings, "view list");
  EXPECT_EQ(list.out, "  Views (root)\n    TCP/IP (folder)\n*     Demo (TCP/IP)\n");
  // TCP/IP is listed as a folder, and showing it is expected to be refused with status 2.
  EXPECT_EQ(Corvane(settings, "view show TCP/IP").status, 2);
}

}  // namespace
