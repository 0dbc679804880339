// MIB groups without a device: configuration files, dirty flags, status
// reads that need no request, and the text helpers.

#include <gtest/gtest.h>

#include <array>

#include "platform/ini.h"
#include "support/temp_dir.h"
#include "snmpmgr/mib_groups.h"
#include "snmpmgr/result_codes.h"

namespace snmpmgr {
namespace {

// Every member name in these tests hangs below this root, as the keys checked in GroupMembers
// show.
constexpr char kRoot[] = "1.3.6.1.4.1.32473";
constexpr char kSection[] = "Device";
constexpr std::array<uint8_t, 4> kAddress{10, 0, 0, 7};
constexpr std::array<uint8_t, 4> kGateway{10, 0, 0, 1};

// The key under which a member is stored in the file is its OID name as dotted text.
std::string Key(const CMibGroup& group, size_t member) { return group.member(member).name().ToString(); }

class ConfigFileTest : public ::testing::Test {
 protected:
  // The group passed in only supplies the key, so a temporary group is enough to write a member's
  // line.
  void Write(const CMibGroup& group, size_t member, const std::string& value) {
    ASSERT_TRUE(platform::WritePrivateProfileString(kSection, Key(group, member), value, file_));
  }
  // "<absent>" tells a missing key apart from a stored empty value.
  std::string Read(const CMibGroup& group, size_t member) {
    return platform::GetPrivateProfileString(kSection, Key(group, member), "<absent>", 300, file_);
  }
  TempDir dir_;
  std::string file_ = dir_.File("device.cfg");
};

TEST_F(ConfigFileTest, SavesMarkedValuesLeavesOutStatusMembersAndLoadsOnlyChangesAsDirty) {
  CNetworkGroup network(kRoot);
  network.SetIpAddress(CNetworkGroup::kAddress, kAddress);
  network.SetIpAddress(CNetworkGroup::kGateway, kGateway);
  network.SetInteger(CNetworkGroup::kStatus, 1);
  CSystemGroup system(kRoot);
  system.SetText(CSystemGroup::kLocation, "Floor 2");
  system.SetText(CSystemGroup::kDescr, "left out");
  CAddressModeGroup mode(kRoot);
  mode.SetInteger(CAddressModeGroup::kMode, -3);
  for (const CMibGroup* group : {static_cast<CMibGroup*>(&network), static_cast<CMibGroup*>(&system),
                                 static_cast<CMibGroup*>(&mode)})
    ASSERT_EQ(group->SaveToFile(kSection, file_), kSnmpOk);

  // Saved lines carry the syntax marker before the value: <0> with the IP address here, <4> with
  // text and <2> with the integer.
  EXPECT_EQ(Read(network, CNetworkGroup::kAddress), "<0>10.0.0.7");
  // Status members and the description are not written even though they were set.
  EXPECT_EQ(Read(network, CNetworkGroup::kStatus), "<absent>");
  EXPECT_EQ(Read(system, CSystemGroup::kLocation), "<4>Floor 2");
  EXPECT_EQ(Read(system, CSystemGroup::kDescr), "<absent>");
  EXPECT_EQ(Read(system, CSystemGroup::kContact), "<absent>") << "a NULL member writes nothing";
  EXPECT_EQ(Read(mode, CAddressModeGroup::kMode), "<2>-3");

  CNetworkGroup loaded(kRoot);
  // Setting the same value the file holds still marks the member dirty, since the fresh group had
  // no value; the load then finds no change and leaves the mark as it is.
  loaded.SetIpAddress(CNetworkGroup::kGateway, kGateway);  // already the file's value
  ASSERT_EQ(loaded.LoadFromFile(kSection, file_), kSnmpOk);
  std::array<uint8_t, 4> bytes{};
  size_t length = 0;
  ASSERT_EQ(loaded.GetIpAddress(CNetworkGroup::kAddress, bytes, length), kSnmpOk);
  EXPECT_EQ(bytes, kAddress);
  // A loaded value that differs from what the group held marks its member dirty, so a later commit
  // writes it.
  EXPECT_TRUE(loaded.dirty(CNetworkGroup::kAddress));
  EXPECT_TRUE(loaded.dirty(CNetworkGroup::kGateway)) << "set before the load";
  CSystemGroup reloaded(kRoot);
  ASSERT_EQ(reloaded.LoadFromFile(kSection, file_), kSnmpOk);
  EXPECT_FALSE(reloaded.dirty(CSystemGroup::kContact)) << "absent key: member skipped";
  EXPECT_TRUE(reloaded.dirty(CSystemGroup::kLocation));
  // A second load of the same file still succeeds.
  ASSERT_EQ(reloaded.LoadFromFile(kSection, file_), kSnmpOk);
}

// One value that does not parse makes LoadFromFile fail and change nothing, even for members whose
// lines are valid.
TEST_F(ConfigFileTest, AValueThatDoesNotParseRefusesTheWholeLoad) {
  struct Case {
    const char* address;
    const char* gateway;
    int want;
  } cases[] = {
      {"<0>10.0.0.256", "<0>10.0.0.1", kBadAddressPart},
      {"<0>10.0.0", "<0>10.0.0.1", kBadAddressDots},
      {"<0>1.2.3.4.5", "<0>10.0.0.1", kBadAddressDots},
      {"<0>10..0.1", "<0>10.0.0.1", kBadAddressPart},
      {"<0>10.0.0.-1", "<0>10.0.0.1", kBadAddressPart},
      {"<0>0010.0.0.1", "<0>10.0.0.1", kBadAddressPart},  // a part of four digits
      {"<0>100.100.100.1000", "<0>10.0.0.1", kBadAddressPart},  // 18 characters
      {"<0>10.0.0.1", "<9>10.0.0.1", kFileBadEntry},        // unknown marker
      {"<0>10.0.0.1", "no marker", kFileBadEntry},
  };
  for (const Case& c : cases) {
    // Each case rewrites both keys, so no line is left over from the case before it.
    Write(CNetworkGroup(kRoot), CNetworkGroup::kAddress, c.address);
    Write(CNetworkGroup(kRoot), CNetworkGroup::kGateway, c.gateway);
    CNetworkGroup group(kRoot);
    EXPECT_EQ(group.LoadFromFile(kSection, file_), c.want) << c.address << " " << c.gateway;
    EXPECT_FALSE(group.dirty(CNetworkGroup::kAddress) || group.dirty(CNetworkGroup::kGateway))
        << "nothing changes, so a commit writes nothing: " << c.address;
  }
  // Text, an empty value, trailing characters and the numbers just beyond the 32-bit signed range
  // on either side are all refused.
  const char* bad_numbers[] = {"<2>abc", "<2>", "<2>12x", "<2>2147483648", "<2>-2147483649"};
  for (const char* value : bad_numbers) {
    Write(CAddressModeGroup(kRoot), CAddressModeGroup::kMode, value);
    CAddressModeGroup group(kRoot);
    EXPECT_EQ(group.LoadFromFile(kSection, file_), kFileBadEntry) << value;
    EXPECT_FALSE(group.dirty(CAddressModeGroup::kMode)) << value;
  }
  // The smallest 32-bit signed value, -2147483648, is accepted, so the lower bound is inclusive.
  Write(CAddressModeGroup(kRoot), CAddressModeGroup::kMode, "<2>-2147483648");
  CAddressModeGroup group(kRoot);
  EXPECT_EQ(group.LoadFromFile(kSection, file_), kSnmpOk);
}

TEST(MibGroup, ASetterGivenTheCurrentValueLeavesTheMemberClean) {
  CIdentityGroup group(kRoot);
  EXPECT_EQ(group.SetText(CIdentityGroup::kServerName, "name"), kSnmpOk);
  EXPECT_TRUE(group.dirty(CIdentityGroup::kServerName));
  CIdentityGroup fresh(kRoot);
  // Setting the member directly stores its value without marking it dirty, as a refresh does; a
  // group setter given that same value then leaves it clean.
  fresh.member(CIdentityGroup::kServerName).SetText("name");  // as a refresh leaves it
  fresh.SetText(CIdentityGroup::kServerName, "name");
  EXPECT_FALSE(fresh.dirty(CIdentityGroup::kServerName));
  // The same value under another syntax counts as a change.
  fresh.SetInteger(CIdentityGroup::kServerName, 5);
  EXPECT_TRUE(fresh.dirty(CIdentityGroup::kServerName)) << "another syntax";
  // Index 9 is beyond the group's members.
  EXPECT_EQ(fresh.SetText(9, "x"), kBadMemberIndex);
}

TEST(MibGroup, StatusReadsThatNeedNoRequest) {
  CSnmpSession unopened;
  CPortNamesGroup group(kRoot, 2);
  // With two ports the group has four members, so index 4, the member count, is already out of
  // range.
  EXPECT_EQ(group.ReadStatus(unopened, 4), kBadMemberIndex) << "index at the member count";
  EXPECT_EQ(group.ReadStatus(unopened, -2), kBadMemberIndex);
  // Index -1 is answered without a request, which is why an unopened session is enough here; it
  // leaves status 1.
  EXPECT_EQ(group.ReadStatus(unopened, -1), kSnmpOk);
  EXPECT_EQ(group.status(), 1);
  // Once the status is known, index 99 is answered without sending anything.
  EXPECT_EQ(group.ReadStatus(unopened, 99), kSnmpOk) << "a known status sends nothing";
}

TEST(GroupMembers, NamesHangBelowTheRoot) {
  CPortNamesGroup ports(kRoot, 2);
  // Each port adds a name member and a state member, so two ports give four.
  ASSERT_EQ(ports.size(), 4u);
  EXPECT_EQ(Key(ports, CPortNamesGroup::NameMember(2)), "1.3.6.1.4.1.32473.1.15.2.1.2.2");
  EXPECT_EQ(Key(ports, CPortNamesGroup::StateMember(2)), "1.3.6.1.4.1.32473.1.15.2.1.3.2");
  CSystemGroup system(kRoot);
  EXPECT_EQ(Key(system, CSystemGroup::kLocation), "1.3.6.1.2.1.1.6.0");
  CProtocolsGroup protocols(kRoot, {1, 7, 6});
  // The protocol group holds the output-ports member and one member for each kind that has a
  // variable; kind 6 has none, so three kinds give three members.
  ASSERT_EQ(protocols.size(), 3u) << "output ports, kind 1, kind 7; kind 6 has no variable";
  EXPECT_EQ(Key(protocols, 2), "1.3.6.1.4.1.32473.8.3.19.0");
  CNetworkGroup network(kRoot);
  EXPECT_EQ(network.subnet_mask().name().ToString(), "1.3.6.1.4.1.32473.3.4.0");
}

TEST(TextHelpers, HexColonAndDottedForms) {
  std::vector<uint8_t> bytes;
  // Hex text takes either case of digit; a character that is not a hex digit is refused.
  EXPECT_EQ(HexTextToBytes("00408cA1", bytes), kSnmpOk);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x40, 0x8C, 0xA1}));
  EXPECT_EQ(HexTextToBytes("00g0", bytes), kBadHexText);
  EXPECT_EQ(BytesToHexText(std::vector<uint8_t>{0x00, 0x40, 0x8C}), "00408C");
  EXPECT_EQ(BytesToColonText(std::vector<uint8_t>{0x00, 0x40, 0x8C}), "00:40:8C");
  // The hex form stops at 128 bytes, two digits each, so 200 bytes give 256 characters.
  EXPECT_EQ(BytesToHexText(std::vector<uint8_t>(200, 1)).size(), 256u) << "at most 128 bytes";
  // The colon form stops at 85 bytes: 85 pairs of digits and 84 colons make 254 characters.
  EXPECT_EQ(BytesToColonText(std::vector<uint8_t>(200, 1)).size(), 85u * 3 - 1) << "at most 85 bytes";
  EXPECT_EQ(FourBytesToDotted(std::array<uint8_t, 4>{192, 168, 0, 255}), "192.168.0.255");
}

}  // namespace
}  // namespace snmpmgr
