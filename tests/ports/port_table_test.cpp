// The port table: states, hardware numbers, creating and deleting through port
// threads, and the stored definitions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fake_driver.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "ports/port_table.h"
#include "support/temp_dir.h"

namespace ports {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::FakeDriver;
using testing::FakeDriverState;
using testing::RecordingPrompt;

// Root key for the profile; stored definitions land under its Ports subkey, as the expected
// settings text shows.
constexpr char kAppKey[] = "Software\\Kestrune\\Corvane";

class PortTableTest : public ::testing::Test {
 protected:
  // Builds a table whose driver factory gives every driver it makes the one shared
  // FakeDriverState, so tests can switch create_ok and delete_ok and read resets, strict and
  // created afterwards.
  std::unique_ptr<PortTable> MakeTable(SerialCommMap serial_comm = {}) {
    PortTableSetup setup;
    // The lambda captures the shared pointer by value, so each FakeDriver it makes keeps the same
    // state alive.
    setup.make_driver = [state = driver_](platform::MessageTarget&, platform::EventLoop*) {
      return std::make_unique<FakeDriver>(state);
    };
    setup.profile = &profile_;
    setup.serial_comm = std::move(serial_comm);
    setup.reset_pause = std::chrono::milliseconds(0);
    return std::make_unique<PortTable>(std::move(setup));
  }
  // Returns the registry's backing file as raw text, so the test can check the exact stored layout
  // rather than only values read back.
  std::string SettingsText() {
    std::ifstream file(registry_.path());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  RecordingPrompt prompt_;
  TempDir dir_;
  platform::Registry registry_{dir_.File("settings.reg")};
  platform::Profile profile_{registry_, kAppKey};
  std::shared_ptr<FakeDriverState> driver_ = std::make_shared<FakeDriverState>();
};

TEST_F(PortTableTest, StatesAndHardwareNumbers) {
  // Only COM names change states here: COM1, COM2 and COM254 read as hardware, the LPT3 entry
  // marks nothing, and 255 still reads free, while 0 and 256 fall outside the valid numbers.
  auto table = MakeTable({{"\\Device\\Serial0", "COM1"},
                          {"\\Device\\Serial1", "COM2"},
                          {"\\Device\\Serial9", "COM254"},
                          {"\\Device\\Serial10", "COM255"},
                          {"\\Device\\Other", "LPT3"}});
  // Constructing the table resets the driver exactly once.
  EXPECT_EQ(driver_->resets, 1);
  EXPECT_EQ(table->GetState(0), kPortOutOfRange);
  EXPECT_EQ(table->GetState(256), kPortOutOfRange);
  EXPECT_EQ(table->GetState(1), kPortHardware);
  EXPECT_EQ(table->GetState(2), kPortHardware);
  EXPECT_EQ(table->GetState(3), kPortFree);
  EXPECT_EQ(table->GetState(254), kPortHardware);
  EXPECT_EQ(table->GetState(255), kPortFree);
  EXPECT_EQ(table->FindPort("00204A000001", 0), -1);
  // CreatePort returns 0 on success and 255 on refusal; a hardware number and both out-of-range
  // numbers are refused. Its arguments are number, hardware address, device port, IP address, TCP
  // port, flags and whether to wait for the driver.
  EXPECT_EQ(table->CreatePort(1, "00204A000001", 0, "127.0.0.1", "9100", 0, true), 255);
  EXPECT_EQ(table->CreatePort(0, "00204A000001", 0, "127.0.0.1", "9100", 0, true), 255);
  EXPECT_EQ(table->CreatePort(256, "00204A000001", 0, "127.0.0.1", "9100", 0, true), 255);
  EXPECT_EQ(table->DeletePort(3), 0) << "a free number";
}

TEST_F(PortTableTest, CreateFindDelete) {
  auto table = MakeTable();
  ASSERT_EQ(table->CreatePort(7, "00204A000001", 1, "127.0.0.1", "9101", 0x4, true), 0);
  // Creating on a number that already holds a virtual port is refused with 255.
  EXPECT_EQ(table->CreatePort(7, "00204A000001", 1, "127.0.0.1", "9101", 0x4, true), 255);
  EXPECT_EQ(table->GetState(7), kPortVirtual);
  EXPECT_TRUE(driver_->strict);
  EXPECT_EQ(table->FindPort("00204A000001", 1), 7);
  EXPECT_EQ(table->FindPort("00204a000001", 1), -1) << "hardware addresses compare exactly";
  // FindPort needs both the address and the device port to match; asking for device port 0 does
  // not find the port made on device port 1.
  EXPECT_EQ(table->FindPort("00204A000001", 0), -1);
  VirtualPortDef def;
  ASSERT_EQ(table->GetDefinition(7, def), 0);
  EXPECT_EQ(def.name, "COM7");
  EXPECT_EQ(def.tcp_port, "9101");
  EXPECT_EQ(def.flags, 0x4u);
  ASSERT_NE(table->Status(7), nullptr);
  // A newly created port reports the status text Closed.
  EXPECT_EQ(table->Status(7)->text(), "Closed");

  // While the driver refuses deletes, DeletePort returns 255 and the port stays virtual.
  driver_->delete_ok = false;
  EXPECT_EQ(table->DeletePort(7), 255);
  EXPECT_EQ(table->GetState(7), kPortVirtual);
  driver_->delete_ok = true;
  EXPECT_EQ(table->DeletePort(7), 0);
  EXPECT_EQ(table->GetState(7), kPortFree);
  // Once deleted, the number has no definition, and GetDefinition gives the same 255 refusal code.
  EXPECT_EQ(table->GetDefinition(7, def), 255);
  EXPECT_FALSE(driver_->created);
}

TEST_F(PortTableTest, RefusedCreate) {
  auto table = MakeTable();
  driver_->create_ok = false;
  // Waiting on a create the driver refuses returns 255 and leaves the number free.
  EXPECT_EQ(table->CreatePort(4, "00204A000001", 0, "127.0.0.1", "9100", 0, true), 255);
  EXPECT_EQ(table->GetState(4), kPortFree);
  // Without waiting the entry is taken at once; deleting it frees it.
  EXPECT_EQ(table->CreatePort(5, "00204A000001", 0, "127.0.0.1", "9100", 0, false), 0);
  // Although the driver refuses this create too, the number reads virtual until DeletePort frees
  // it.
  EXPECT_EQ(table->GetState(5), kPortVirtual);
  EXPECT_EQ(table->DeletePort(5), 0);
  EXPECT_EQ(table->GetState(5), kPortFree);
  // Each refused create posts its own message through the prompt, in the order the ports were
  // made, whether or not the call waited.
  EXPECT_THAT(prompt_.texts(), ElementsAre("Error creating virtual port \"COM4\".",
                                           "Error creating virtual port \"COM5\"."));
}

TEST_F(PortTableTest, StoredDefinitions) {
  {
    // The first table lives only in this block, so it is gone before the file is read and before a
    // second table is built on the same profile.
    auto table = MakeTable();
    ASSERT_EQ(table->CreatePort(7, "00204A000001", 2, "127.0.0.1", "9202", 0x3, true), 0);
    ASSERT_EQ(table->CreatePort(8, "00204A000002", 0, "127.0.0.1", "9100", 0x0, true), 0);
    // Only COM7 is saved; COM8 exists in this table but is never stored.
    table->SaveDefinition(7);
    table->SaveDefinition(9);  // no port: nothing written
  }
  // Values are stored in this order, strings quoted and numbers as eight hex digits: device port 2
  // and flags 0x3 show as dword 00000002 and 00000003.
  EXPECT_THAT(SettingsText(), HasSubstr("[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane\\Ports\\COM7]\n"
                                        "\"DevHwAddr\"=\"00204A000001\"\n"
                                        "\"DevIpAddr\"=\"127.0.0.1\"\n"
                                        "\"DevTcpPrt\"=\"9202\"\n"
                                        "\"ComPrtNum\"=dword:00000007\n"
                                        "\"DevPrtNum\"=dword:00000002\n"
                                        "\"PortFlags\"=dword:00000003\n"));
  // A definition without a TCP port is not valid and goes on restore.
  profile_.WriteProfileString("Ports\\COM5", "DevHwAddr", "00204A000005");
  profile_.WriteProfileString("Ports\\COM5", "DevIpAddr", "127.0.0.1");

  // A new table with COM1 as hardware rebuilds virtual ports from the stored sections when
  // RestoreAll runs.
  auto table = MakeTable({{"\\Device\\Serial0", "COM1"}});
  table->RestoreAll();
  EXPECT_EQ(table->GetState(7), kPortVirtual);
  EXPECT_EQ(table->GetState(8), kPortFree) << "not stored";
  // The COM5 section, lacking DevTcpPrt, creates no port and is removed from the profile.
  EXPECT_EQ(table->GetState(5), kPortFree);
  EXPECT_FALSE(profile_.SectionExists("Ports\\COM5"));
  VirtualPortDef def;
  // The restored port carries the stored hardware address, device port and flags.
  ASSERT_EQ(table->GetDefinition(7, def), 0);
  EXPECT_EQ(def.hardware_address, "00204A000001");
  EXPECT_EQ(def.device_port, 2);
  EXPECT_EQ(def.flags, 0x3u);

  // After RemoveDefinition, LoadDefinition finds no stored section for number 7.
  table->RemoveDefinition(7);
  EXPECT_FALSE(table->LoadDefinition(7, def));
  EXPECT_EQ(table->GetState(7), kPortVirtual) << "removing the definition keeps the port";
}

}  // namespace
}  // namespace ports
