/*
 * Checks the simulator's device configuration parser and generator. ParseDeviceConfig reads [name]
 * sections of key = value lines over generated defaults. Any error gives a message with a line
 * number and no devices. GenerateDevices hands out consecutive host addresses and differing
 * hardware tails.
 */
#include <gtest/gtest.h>

#include "device_config.h"

namespace devsim {
namespace {

TEST(DeviceConfig, SectionsOverrideGeneratedValues) {
  auto result = ParseDeviceConfig(R"(# two devices
[front-desk]
address = 127.78.0.1
hardware = 00:40:8C:12:34:56
layout = 3
serial = SN-1
system_name = Front Desk
read_community = pub
status = Download Mode
port = 1,1,LPT1,HP LaserJet,Tray 1
port = 2, 4, LPT2

[spare]
address = 127.78.0.2
ports = none
)");
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.devices.size(), 2u);
  const SimDevice& a = result.devices[0];
  EXPECT_EQ(a.name, "front-desk");
  EXPECT_EQ(FormatHardwareAddress(a.hwAddress), "00408C123456");
  // Layout 3 parses to kLayoutB.
  EXPECT_EQ(a.layout, kLayoutB);
  EXPECT_EQ(a.serialNumber, "SN-1");
  EXPECT_EQ(a.systemName, "Front Desk");
  EXPECT_EQ(a.readCommunity, "pub");
  EXPECT_EQ(a.writeCommunity, "private") << "a key not given keeps the generated value";
  EXPECT_EQ(a.status, "Download Mode");
  ASSERT_EQ(a.ports.size(), 2u);
  EXPECT_EQ(a.ports[0].printerId, "HP LaserJet");
  EXPECT_EQ(a.ports[0].secondText, "Tray 1");
  // "port = 2, 4, LPT2" shows that spaces after commas are allowed; state 2 reads as offline.
  EXPECT_EQ(a.ports[1].state, kPortOffline);
  EXPECT_EQ(a.ports[1].condition, 4);
  EXPECT_EQ(a.ports[1].name, "LPT2");
  EXPECT_TRUE(result.devices[1].ports.empty());
  EXPECT_EQ(FormatAddress(result.devices[1].gateway), "127.78.0.1") << "gateway defaults to host 1 of the subnet";
}

TEST(DeviceConfig, ErrorsNameTheLine) {
  struct Row {
    const char* text;
    const char* error;
  };
  const Row rows[] = {
      {"address = 127.0.0.1\n", "line 1: key outside a [device] section"},
      {"[a]\naddress = 127.0.0.300\n", "line 1: address: not an IPv4 address"},
      {"[a]\n", "line 1: section [a] has no address"},
      {"[a]\naddress = 127.0.0.1\ncolour = red\n", "line 3: unknown key \"colour\""},
      {"[a]\naddress = 127.0.0.1\nport = 1,1\n", "line 3: port: expected STATE,CONDITION,NAME[,TEXT[,TEXT]]"},
      {"[a]\naddress = 127.0.0.1\nvendor = TooLong\n", "line 1: vendor: longer than 5 bytes"},
      {"[a]\naddress = 127.0.0.1\n[b]\naddress = 127.0.0.1\n", "line 3: device name or address used twice"},
      {"[a]\naddress = 127.0.0.1\nlayout = 300\n", "line 1: layout: bad value \"300\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto result = ParseDeviceConfig(row.text);
    EXPECT_EQ(result.error, row.error);
    // Any error leaves the device list empty, even when earlier sections parsed.
    EXPECT_TRUE(result.devices.empty());
  }
}

TEST(DeviceConfig, GeneratedDevicesSkipNetworkAndBroadcastAddresses) {
  auto devices = GenerateDevices(300, 0x7F4D01FE, 0xFFFFFF00);  // from 127.77.1.254
  ASSERT_EQ(devices.size(), 300u);
  EXPECT_EQ(FormatAddress(devices[0].address), "127.77.1.254");
  EXPECT_EQ(FormatAddress(devices[1].address), "127.77.2.1");
  // Each pair of neighbouring devices must differ in HardwareTail.
  for (std::size_t i = 1; i < devices.size(); ++i)
    EXPECT_NE(HardwareTail(devices[i].hwAddress), HardwareTail(devices[i - 1].hwAddress));
}

}  // namespace
}  // namespace devsim
