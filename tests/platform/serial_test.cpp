#include "platform/serial.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/baud_rate.h"

namespace {

using namespace std::chrono_literals;

// A pty pair: the serial port opens the slave by path; the test plays the far end on the master.
class SerialPair : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    int error = 0;
    port_ = platform::SerialPort::Open(name, &error);
    ASSERT_TRUE(port_) << error;
  }
  void TearDown() override {
    port_.reset();
    close(slave_);
    close(master_);
  }
  termios Slave() {
    termios tio{};
    tcgetattr(slave_, &tio);
    return tio;
  }
  uint32_t Baud() {
    uint32_t baud = 0;
    platform::GetBaudRate(slave_, &baud);
    return baud;
  }
  int master_ = -1, slave_ = -1;
  std::unique_ptr<platform::SerialPort> port_;
};

TEST_F(SerialPair, AppliesLineSettingsInRawMode) {
  platform::SerialSettings link;
  link.baud = 57600;
  link.rts_cts = true;
  ASSERT_EQ(port_->Apply(link), 0);
  termios tio = Slave();
  EXPECT_EQ(Baud(), 57600u);
  EXPECT_TRUE(tio.c_cflag & CRTSCTS);
  EXPECT_FALSE(tio.c_cflag & CSTOPB);
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));

  platform::SerialSettings other;
  other.baud = 250000;  // no classic speed constant
  other.stop_bits = 2;
  other.xon_xoff = true;
  ASSERT_EQ(port_->Apply(other), 0);
  tio = Slave();
  EXPECT_EQ(Baud(), 250000u);
  EXPECT_TRUE(tio.c_cflag & CSTOPB);
  EXPECT_FALSE(tio.c_cflag & CRTSCTS);
  EXPECT_TRUE((tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF));
}

TEST_F(SerialPair, OnAPtySevenDataBitsAreRefusedButTheBaudIsStillSet) {
  platform::SerialSettings settings;
  settings.baud = 115200;
  ASSERT_EQ(port_->Apply(settings), 0);
  settings.data_bits = 7;
  settings.parity = platform::Parity::Even;
  settings.baud = 4800;
  EXPECT_EQ(port_->Apply(settings), 0);  // the baud changes too, so the pty takes the request
  EXPECT_EQ(Baud(), 4800u);
  EXPECT_EQ(Slave().c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(port_->Apply(settings), EINVAL);  // now only the data bits and parity would change
  EXPECT_EQ(Baud(), 4800u);
}

TEST_F(SerialPair, WritesAndReadsWithTimeouts) {
  ASSERT_EQ(port_->Apply({}), 0);
  const uint8_t out[] = {0x00, 0x7e, 0xff};
  EXPECT_EQ(port_->Write(out, sizeof out, 1000), sizeof out);
  uint8_t far[8];
  EXPECT_EQ(read(master_, far, sizeof far), 3);

  uint8_t in[16];
  EXPECT_EQ(port_->Read(in, sizeof in, 50, 10), 0);  // nothing arrives: the total time-out ends it

  ASSERT_EQ(write(master_, "abc", 3), 3);
  // Fewer than asked: the gap after the last byte ends the read long before the total.
  EXPECT_EQ(port_->Read(in, sizeof in, 10000, 30), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in), 3), "abc");

  ASSERT_EQ(write(master_, "0123456789", 10), 10);
  EXPECT_EQ(port_->Read(in, 4, 1000, 1000), 4);  // as many as asked: returns at once
  port_->Purge();
  EXPECT_EQ(port_->Read(in, sizeof in, 50, 10), 0);  // the rest was discarded
}

// A device that trickles a byte now and then keeps each gap below the
// interval: only the total limit ends the read.
TEST_F(SerialPair, ATricklingPeerCannotStretchAReadBeyondItsTotal) {
  ASSERT_EQ(port_->Apply({}), 0);
  std::thread peer([this] {
    for (int i = 0; i < 12; ++i) {
      std::this_thread::sleep_for(50ms);
      if (write(master_, "x", 1) != 1) return;
    }
  });
  uint8_t in[64];
  const auto start = std::chrono::steady_clock::now();
  const long got = port_->Read(in, sizeof in, 300, 200);
  const auto took = std::chrono::steady_clock::now() - start;
  peer.join();
  EXPECT_GE(got, 3);
  EXPECT_LT(got, 12);
  EXPECT_LT(took, 700ms) << "each byte must not restart the wait";
}

TEST_F(SerialPair, AHangUpIsAFailedReadNotAShortOne) {
  ASSERT_EQ(port_->Apply({}), 0);
  close(slave_);  // the test's own slave descriptor, so the hang-up reaches the port
  slave_ = -1;
  close(master_);
  master_ = -1;
  uint8_t in[8];
  EXPECT_EQ(port_->Read(in, sizeof in, 1000, 100), -1);
  EXPECT_EQ(errno, EIO);
}

TEST_F(SerialPair, BreakIsAcceptedOnAPty) { EXPECT_EQ(port_->SendBreak(10), 0); }

TEST(SerialPort, OpeningAMissingDeviceReportsTheError) {
  int error = 0;
  EXPECT_FALSE(platform::SerialPort::Open("/nonexistent/ttyS99", &error));
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
