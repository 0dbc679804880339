// pyserial's rfc2217:// client, a real RFC 2217 client, against the
// simulator's RFC 2217 server: what it sets is acknowledged and reported.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "devsim_process.h"

namespace {

bool HavePyserial() { return std::system("/usr/bin/python3 -c 'import serial.rfc2217' 2>/dev/null") == 0; }

TEST(DevsimPyserial, LineSettingsAreAcknowledgedAndReported) {
  if (!HavePyserial()) GTEST_SKIP() << "python3-serial is not installed";
  DevsimProcess sim({"--devices", "1", "--first-address", "127.78.6.1"});
  ASSERT_TRUE(sim.Ready());
  std::string command = std::string("/usr/bin/python3 ") + DEVSIM_TEST_DIR + "/pyserial_rfc2217.py 127.78.6.1 9200";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::string report = sim.Command("ports dev1");
  EXPECT_NE(report.find("baud 57600 data 7 parity even stop 2 flow hardware dtr off"), std::string::npos) << report;
  EXPECT_NE(report.find("rx 6 tx 6"), std::string::npos) << report;
}

}  // namespace
