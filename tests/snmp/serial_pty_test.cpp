// The serial link's termios port on a pty pair, the test playing the device
// on the master: the device is held exclusively, and a line that hangs up is
// a failed read, not a short one.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "snmp/serial_link_port.h"

namespace {

class SerialPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int slave = -1;
    ASSERT_EQ(openpty(&master_, &slave, name_, nullptr, nullptr), 0);
    close(slave);
    port_ = snmp::OpenTermiosLinkPort(name_);
    ASSERT_TRUE(port_);
    ASSERT_TRUE(port_->ApplyLinkSettings());
  }
  void TearDown() override {
    port_.reset();
    if (master_ >= 0) close(master_);
  }
  char name_[256] = {};
  int master_ = -1;
  std::unique_ptr<snmp::SerialLinkPort> port_;
};

TEST_F(SerialPtyTest, TheDeviceIsTheLinksAlone) {
  const int other = open(name_, O_RDWR | O_NOCTTY);
  if (other < 0) {
    EXPECT_EQ(errno, EBUSY) << "a second open is refused";
    return;
  }
  // Root may open an exclusive tty all the same; the flag shows the claim.
  int exclusive = 0;
  ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  close(other);
}

TEST_F(SerialPtyTest, FramesPassAndAHangUpIsAFailedRead) {
  ASSERT_EQ(write(master_, ".,:", 3), 3);
  uint8_t in[6] = {};
  EXPECT_EQ(port_->Read(in, 3), 3);
  EXPECT_EQ(port_->Write(in, 3), 3);
  uint8_t echoed[3] = {};
  EXPECT_EQ(read(master_, echoed, sizeof echoed), 3);
  EXPECT_EQ(port_->LineEvents(), snmp::LineEvent::kNone) << "a pty reports no break";

  close(master_);
  master_ = -1;
  EXPECT_EQ(port_->Read(in, sizeof in), -1);
}

}  // namespace
