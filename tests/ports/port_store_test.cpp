// Stored port definitions: one write per definition, and hand-edited values
// checked on load.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/temp_dir.h"
#include "ports/port_store.h"

namespace ports {
namespace {

// Root key of the test profile; Store joins it with the section path itself because it writes
// through the registry rather than through the profile.
constexpr char kApp[] = "Software\\Kestrune\\Corvane";

class PortStoreTest : public ::testing::Test {
 protected:
  // Writes a valid definition of COM5, then replaces one value by hand.
  void Store(const char* entry, const platform::RegValue& value) {
    // The base definition is valid in every value (TCP port 9200, device port 1, flags 0x3), so
    // any load failure in a case comes from the single value that case replaces.
    ASSERT_TRUE(WriteDefinition(profile_, 5, {"COM5", "00204A0000FF", "192.0.2.7", "9200", 1, 0x3}));
    platform::RegValue edited = value;
    edited.name = entry;
    // Setting the value under the full key overwrites only the entry of that name and leaves the
    // other five as WriteDefinition wrote them.
    registry_.SetValue(std::string(kApp) + "\\Ports\\COM5", edited);
  }
  // The value's name is left empty here because Store puts the case's entry name in before
  // writing.
  static platform::RegValue Text(const std::string& text) { return {"", platform::RegType::String, 0, text, {}}; }
  static platform::RegValue Number(uint32_t number) { return {"", platform::RegType::Dword, number, {}, {}}; }

  TempDir dir_;
  platform::Registry registry_{dir_.File("corvane.reg")};
  platform::Profile profile_{registry_, kApp};
};

TEST_F(PortStoreTest, ADefinitionIsWrittenInOneGoAndReadBack) {
  ASSERT_TRUE(WriteDefinition(profile_, 7, {"COM7", "00204A0000FF", "192.0.2.7", "9200", 3, 0x7}));
  auto values = profile_.EnumValues("Ports\\COM7");
  // The six values come back in write order; the fourth, ComPrtNum, carries the port number 7
  // given to WriteDefinition.
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values[3].name, "ComPrtNum");
  EXPECT_EQ(values[3].dword, 7u);
  auto read = LoadDefinition(profile_, 7);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->tcp_port, "9200");
  EXPECT_EQ(read->device_port, 3);
  EXPECT_EQ(read->flags, 0x7u);
}

TEST_F(PortStoreTest, OutOfRangeValuesMakeADefinitionInvalidAndItIsDeletedWithAMessage) {
  const struct {
    const char* entry;
    platform::RegValue value;
    const char* message;
  } cases[] = {
      {"DevTcpPrt", Text("70000"), "DevTcpPrt \"70000\" is not a TCP port from 1 to 65535"},  // was port 4464
      {"DevTcpPrt", Text("0"), "DevTcpPrt \"0\" is not a TCP port from 1 to 65535"},
      {"DevTcpPrt", Text("92 00"), "DevTcpPrt \"92 00\" is not a TCP port from 1 to 65535"},
      {"DevIpAddr", Text("0.0.0.0"), "DevIpAddr \"0.0.0.0\" is not the IPv4 address of a device"},
      {"DevIpAddr", Text("printer"), "DevIpAddr \"printer\" is not the IPv4 address of a device"},
      {"DevHwAddr", Text("00204A00\n0FF"), "DevHwAddr \"00204A00\\n0FF\" is not 12 hexadecimal digits"},
      {"DevPrtNum", Number(256), "DevPrtNum 256 is not from 0 to 255"},
      {"DevIpAddr", Text(""), "DevIpAddr is missing"},
  };
  // Each failed load deletes the COM5 section, so every pass writes a fresh definition before
  // editing it.
  for (const auto& c : cases) {
    Store(c.entry, c.value);
    testing::internal::CaptureStderr();
    // The streamed message only shows when a check fails, naming the case that broke.
    EXPECT_FALSE(LoadDefinition(profile_, 5)) << c.message;
    const std::string said = testing::internal::GetCapturedStderr();
    // The report is one line: the fixed prefix naming the port, then the case's reason, where the
    // newline inside the hardware address is written as a backslash and n, then a newline.
    EXPECT_EQ(said, std::string("corvane: deleting the stored definition of COM5: ") + c.message + "\n");
    EXPECT_FALSE(profile_.SectionExists("Ports\\COM5")) << c.message;
  }
  testing::internal::CaptureStderr();
  // Port 6 was never stored, so the load fails without writing anything to stderr.
  EXPECT_FALSE(LoadDefinition(profile_, 6));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a port without a definition is no news";
}

}  // namespace
}  // namespace ports
