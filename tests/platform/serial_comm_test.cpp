#include "platform/serial_comm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pty_test_support.h"

namespace {

namespace fs = std::filesystem;

// Builds /sys/class/tty/<name> with an optional bound driver and a port type.
void AddTty(const fs::path& root, const std::string& name, bool driver, const char* type) {
  fs::create_directories(root / name / "device");
  if (driver) fs::create_directories(root / name / "device" / "driver");
  if (type) std::ofstream(root / name / "type") << type << "\n";
}

TEST(SerialComm, ListsOnlyTtySPortsWithARealUart) {
  TempDir dir;
  const fs::path root = dir.path();
  AddTty(root, "ttyS0", true, "4");
  AddTty(root, "ttyS1", true, "0");      // placeholder: port type unknown
  AddTty(root, "ttyS2", false, "4");     // no driver bound
  AddTty(root, "ttyS10", true, "4");     // numbers sort as numbers
  AddTty(root, "ttyS3", true, nullptr);  // no type file
  AddTty(root, "ttyUSB0", true, "4");    // not a ttyS device
  auto ports = platform::HardwareSerialPorts(dir.path());
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0], std::make_pair(std::string("/dev/ttyS0"), std::string("COM1")));
  EXPECT_EQ(ports[1], std::make_pair(std::string("/dev/ttyS10"), std::string("COM11")));
}

TEST(SerialComm, MissingSysfsGivesNoPorts) {
  EXPECT_TRUE(platform::HardwareSerialPorts("/nonexistent/sys/class/tty").empty());
}

}  // namespace
