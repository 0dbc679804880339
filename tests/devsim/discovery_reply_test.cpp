// Replies read back with a parser written here from the reply layout tables,
// not with the simulator's builder, so that a wrong offset on one side shows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_config.h"
#include "discovery_codec.h"

namespace devsim {
namespace {

// Fields as read from a reply, with texts cut at their first NUL.
struct Parsed {
  uint8_t layout = 0;
  std::string productNumber, productType, dateCode, vendorTag, serialNumber;
  std::string hwAddress, ip, mask, gateway, systemName, readCommunity, writeCommunity, status;
  struct Port {
    uint8_t state, condition;
    std::string name;
  };
  std::vector<Port> ports;
};

// Copies size bytes from at and cuts at the first NUL. A text that fills its field has no NUL and
// is kept whole.
std::string TextAt(const std::vector<uint8_t>& r, std::size_t at, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(r.data() + at), size);
  return text.substr(0, text.find('\0'));
}

// Four bytes as a dotted address, the first byte leftmost.
std::string DottedAt(const std::vector<uint8_t>& r, std::size_t at) {
  return std::to_string(r[at]) + "." + std::to_string(r[at + 1]) + "." + std::to_string(r[at + 2]) + "." +
         std::to_string(r[at + 3]);
}

// The client's descrambling: from the last byte down, each byte XOR (the
// still-scrambled previous byte + 5) XOR key; the first byte XOR key.
std::string Descramble(const std::vector<uint8_t>& r, std::size_t at, uint8_t key) {
  std::vector<uint8_t> field(r.begin() + at, r.begin() + at + 32);
  for (int i = 31; i >= 1; --i) field[i] = field[i] ^ static_cast<uint8_t>(field[i - 1] + 5) ^ key;
  field[0] ^= key;
  return TextAt(field, 0, 32);
}

Parsed ParseReply(const std::vector<uint8_t>& r) {
  Parsed p;
  // 347 bytes is the layout A reply up to and including the port count.
  EXPECT_GE(r.size(), 347u);
  EXPECT_EQ(r[0], 0x3A);
  EXPECT_EQ(r[1], 0x2C);
  EXPECT_EQ(r[2], 0x2E);
  p.layout = r[3];
  // Only layout byte 3 selects layout B; every other value is read as layout A.
  bool b = p.layout == 3;
  p.productNumber = TextAt(r, 4, 8);
  p.productType = TextAt(r, 12, 20);
  p.dateCode = TextAt(r, 32, 17);
  p.vendorTag = TextAt(r, 49, 5);
  char hw[13];
  std::snprintf(hw, sizeof hw, "%02X%02X%02X%02X%02X%02X", r[54], r[55], r[56], r[57], r[58], r[59]);
  p.hwAddress = hw;
  std::size_t shift = b ? 10 : 0;  // layout B inserts the 12-byte serial number text at 60
  if (b) p.serialNumber = TextAt(r, 60, 12);
  p.ip = DottedAt(r, 62 + shift);
  p.mask = DottedAt(r, 66 + shift);
  p.gateway = DottedAt(r, 70 + shift);
  p.systemName = TextAt(r, 74 + shift, 128);
  p.readCommunity = Descramble(r, 202 + shift, r[62 + shift]);
  p.writeCommunity = Descramble(r, 234 + shift, r[65 + shift]);
  p.status = TextAt(r, 266 + shift, 80);
  std::size_t count = r[346 + shift];
  // The reply must end right after the ports, 18 bytes each: state, condition and a 16-byte name.
  EXPECT_EQ(r.size(), 347 + shift + 18 * count);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 347 + shift + 18 * i;
    p.ports.push_back({r[at], r[at + 1], TextAt(r, at + 2, 16)});
  }
  return p;
}

// Ports alternate state 1 and 2 and take conditions 1, 2, 3 and onward, so six ports cover
// conditions 1 to 6.
SimDevice SampleDevice(uint8_t layout, std::size_t ports) {
  SimDevice d;
  d.hwAddress = {0x00, 0x40, 0x8C, 0x12, 0x34, 0x56};
  d.layout = layout;
  d.productNumber = "PS3100";
  d.productType = "Print Server 3100";
  d.dateCode = "C61104";
  d.vendorTag = "Brask";
  d.serialNumber = "SN-000042";
  d.address = 0x0A4D000A;  // 10.77.0.10
  d.mask = 0xFFFFFF00;
  d.gateway = 0x0A4D0001;
  d.systemName = "Accounting";
  d.readCommunity = "public";
  d.writeCommunity = "secret-write";
  d.status = "Toner Low";
  for (std::size_t i = 0; i < ports; ++i)
    d.ports.push_back({static_cast<uint8_t>(i % 2 ? 2 : 1), static_cast<uint8_t>(1 + i), "Port" + std::to_string(i + 1),
                       "", ""});
  return d;
}

void ExpectFields(const SimDevice& d, const Parsed& p) {
  EXPECT_EQ(p.layout, d.layout);
  EXPECT_EQ(p.productNumber, d.productNumber);
  EXPECT_EQ(p.productType, d.productType);
  EXPECT_EQ(p.dateCode, d.dateCode);
  EXPECT_EQ(p.vendorTag, d.vendorTag);
  EXPECT_EQ(p.hwAddress, FormatHardwareAddress(d.hwAddress));
  EXPECT_EQ(p.ip, FormatAddress(d.address));
  EXPECT_EQ(p.mask, FormatAddress(d.mask));
  EXPECT_EQ(p.gateway, FormatAddress(d.gateway));
  EXPECT_EQ(p.systemName, d.systemName);
  EXPECT_EQ(p.readCommunity, d.readCommunity);
  EXPECT_EQ(p.writeCommunity, d.writeCommunity);
  EXPECT_EQ(p.status, d.status);
  ASSERT_EQ(p.ports.size(), d.ports.size());
  for (std::size_t i = 0; i < d.ports.size(); ++i) {
    EXPECT_EQ(p.ports[i].state, d.ports[i].state) << "port " << i;
    EXPECT_EQ(p.ports[i].condition, d.ports[i].condition) << "port " << i;
    EXPECT_EQ(p.ports[i].name, d.ports[i].name) << "port " << i;
  }
}

struct Case {
  const char* name;
  uint8_t layout;
  std::size_t ports;
  void (*adjust)(SimDevice&);
};

// Each case starts from SampleDevice and adjust changes fields before the round trip.
const Case kCases[] = {
    {"layout A (byte 1), one port", 1, 1, [](SimDevice&) {}},
    {"layout A (byte 2), six ports, every condition", 2, 6, [](SimDevice&) {}},
    {"layout B with serial number text, six ports", 3, 6, [](SimDevice&) {}},
    {"no ports: the reply ends at the port count", 2, 0, [](SimDevice&) {}},
    {"ten ports, the most that fit in 548 bytes", 3, 10, [](SimDevice&) {}},
    // Key 0 (address 0.x.x.0) leaves only the chaining; the 31-character
    // community fills its field but for the terminator.
    {"unconfigured address, longest community", 2, 1,
     [](SimDevice& d) {
       d.address = 0;
       d.writeCommunity = std::string(31, 'w');
     }},
    {"empty communities still scramble their padding", 1, 1,
     [](SimDevice& d) {
       d.readCommunity.clear();
       d.writeCommunity.clear();
     }},
    {"community bytes above 0x7F and key 255", 2, 1,
     [](SimDevice& d) {
       d.address = 0xFF0000FF;
       d.readCommunity = "\xE4\xF6\xFC\x7F";
     }},
};

// Each reply is built by the simulator and read back with ParseReply, then compared field by
// field.
TEST(DiscoveryReply, EveryFieldReadsBackByTheLayoutTables) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SimDevice d = SampleDevice(c.layout, c.ports);
    c.adjust(d);
    ExpectFields(d, ParseReply(BuildReply(d)));
  }
}

TEST(DiscoveryReply, TextsThatFillTheirFieldHaveNoTerminator) {
  SimDevice d = SampleDevice(2, 1);
  d.productType = std::string(20, 'T');
  d.ports[0].name = std::string(16, 'N');
  auto reply = BuildReply(d);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[12]), 20), d.productType);
  EXPECT_EQ(reply[32], 'C') << "the date code follows at once";
  // In layout A with one port, the port's name starts at 347 + 2 = 349 and fills all 16 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[349]), 16), d.ports[0].name);
}

TEST(DiscoveryReply, BadLayoutByteIsSentAsIs) {
  // Layouts 0, 4 and 255 are not 3, so the reply keeps the layout A size: 347 + 2 × 18 = 383
  // bytes.
  for (uint8_t layout : {0, 4, 255}) {
    SimDevice d = SampleDevice(layout, 2);
    auto reply = BuildReply(d);
    EXPECT_EQ(reply[3], layout);
    EXPECT_EQ(reply.size(), 347u + 2 * 18);
  }
}

TEST(DiscoveryReply, FieldsTooLongForTheReplyAreNamed) {
  SimDevice d = SampleDevice(2, 1);
  // An empty string means every field fits.
  EXPECT_EQ(CheckReplyFields(d), "");
  // Six bytes where the vendor field holds five.
  d.vendorTag = "Brasky";
  EXPECT_NE(CheckReplyFields(d).find("vendor"), std::string::npos);
  // One port more than kMaxPorts gives a message that names the ports.
  d = SampleDevice(2, kMaxPorts + 1);
  EXPECT_NE(CheckReplyFields(d).find("port"), std::string::npos);
}

// Demo devices plus five generated ones must all pass the field check and read back unchanged.
TEST(DiscoveryReply, DemoAndGeneratedDevicesReadBack) {
  auto devices = DemoDevices();
  auto generated = GenerateDevices(5, 0x7F000001, 0xFFFFFF00);
  devices.insert(devices.end(), generated.begin(), generated.end());
  for (const SimDevice& d : devices) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(CheckReplyFields(d), "");
    ExpectFields(d, ParseReply(BuildReply(d)));
  }
}

}  // namespace
}  // namespace devsim
