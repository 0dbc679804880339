// Replies made by hand from the layout tables: field offsets are written out
// here, not taken from the codec.
#include <gtest/gtest.h>

#include <cstring>

#include "discovery/discovery_codec.h"
#include "discovery_codec.h"  // the simulator's, for its community scrambling

using namespace discovery;

namespace {

// Field offsets for kA (layouts 1 and 2) and kB (layout 3). kB puts a 12-byte serial at 60, which
// moves the fields from the IP address onward 10 bytes later.
struct Offsets {
  size_t serial, ip, mask, gateway, name, read, write, status, count, ports;
};
constexpr Offsets kA{0, 62, 66, 70, 74, 202, 234, 266, 346, 347};
constexpr Offsets kB{60, 72, 76, 80, 84, 212, 244, 276, 356, 357};

// A reply of `layout` announcing `announced` ports with `records` port records.
std::vector<uint8_t> Reply(uint8_t layout, int announced, int records) {
  const Offsets& o = layout == 3 ? kB : kA;
  // The size is the fixed part up to the first port record plus 18 bytes per record. For layout 1
  // with two records that is 347 + 36 = 383, with the count byte at o.count, just before the
  // records.
  std::vector<uint8_t> d(o.ports + 18 * static_cast<size_t>(records), 0);
  // Magic and layout byte; a different first byte makes ParseReply treat the datagram as no reply.
  d[0] = 0x3A, d[1] = 0x2C, d[2] = 0x2E, d[3] = layout;
  std::memcpy(&d[4], "PS3100", 6);
  std::memcpy(&d[12], "Print Server", 12);
  std::memcpy(&d[32], "C61104", 6);
  std::memcpy(&d[49], "Brask", 5);  // fills the field: no NUL
  // For layouts without a serial field, the parser turns the last three hardware bytes, 0x123456,
  // into the serial.
  const uint8_t hw[6] = {0x00, 0x40, 0x8C, 0x12, 0x34, 0x56};
  std::memcpy(&d[54], hw, 6);
  if (layout == 3) std::memcpy(&d[o.serial], "SN-000042", 9);
  const uint8_t ip[4] = {10, 1, 2, 3}, mask[4] = {255, 255, 255, 0}, gw[4] = {10, 1, 2, 254};
  std::memcpy(&d[o.ip], ip, 4);
  std::memcpy(&d[o.mask], mask, 4);
  std::memcpy(&d[o.gateway], gw, 4);
  std::memcpy(&d[o.name], "Front Desk", 10);
  // Each community field is 32 bytes and holds the simulator's scrambling of the name, with a
  // different key for read and write.
  const auto read = devsim::ScrambleCommunity("public", 10);
  const auto write = devsim::ScrambleCommunity("private", 3);
  std::memcpy(&d[o.read], read.data(), 32);
  std::memcpy(&d[o.write], write.data(), 32);
  std::memcpy(&d[o.status], "None", 4);
  // The announced count is set apart from the records written, so counts and lengths can disagree
  // in the length tests.
  d[o.count] = static_cast<uint8_t>(announced);
  // Each 18-byte record is a status byte, a condition byte and a 16-byte name. Record 1 gets 2 and
  // 4, which parse as "Off-line: Paper Out", and every other record gets 1 and 1, which parse as
  // on-line.
  for (int i = 0; i < records; ++i) {
    uint8_t* p = &d[o.ports + 18 * static_cast<size_t>(i)];
    p[0] = i == 1 ? 2 : 1;      // port 1 off-line
    p[1] = static_cast<uint8_t>(i == 1 ? 4 : 1);  // paper out
    std::snprintf(reinterpret_cast<char*>(p + 2), 16, "LPT%d", i + 1);
  }
  return d;
}

ReplyResult Parse(const std::vector<uint8_t>& d, devices::DeviceRecord& r) { return ParseReply(d, r); }

TEST(ReplyTest, BothLayoutsFillEveryField) {
  // Layouts 1 and 2 share the kA offsets, so both must give the same record.
  for (uint8_t layout : {1, 2, 3}) {
    SCOPED_TRACE(layout);
    devices::DeviceRecord r;
    ASSERT_EQ(Parse(Reply(layout, 2, 2), r), ReplyResult::Ok);
    EXPECT_EQ(r.product_number, "PS3100");
    EXPECT_EQ(r.product_type, "Print Server");
    EXPECT_EQ(r.datecode, "C61104");
    EXPECT_EQ(r.vendor, "Brask");
    EXPECT_EQ(r.hw_address, "00408C123456");
    EXPECT_EQ(r.serial, layout == 3 ? "SN-000042" : "1193046");  // 0x123456
    EXPECT_EQ(r.ip_address, "10.1.2.3");
    EXPECT_EQ(r.subnet_mask, "255.255.255.0");
    EXPECT_EQ(r.gateway, "10.1.2.254");
    EXPECT_EQ(r.system_name, "Front Desk");
    EXPECT_EQ(r.read_community, "public");
    EXPECT_EQ(r.write_community, "private");
    EXPECT_EQ(r.general_status, "None");
    EXPECT_EQ(r.PortCount(), 2);
    EXPECT_EQ(r.ports[0].name, "LPT1");
    EXPECT_EQ(r.ports[0].status, "On-line");
    EXPECT_EQ(r.ports[1].status, "Off-line: Paper Out");
    EXPECT_EQ(r.layout, layout);
    EXPECT_TRUE(r.has_reply);
    EXPECT_TRUE(r.configured);
    EXPECT_EQ(r.Value(views::kColStatus), "Good");
  }
}

TEST(ReplyTest, LengthsAndPortCounts) {
  // records is the number of port records actually present, cut is the number of bytes trimmed
  // from the end, and ports is the count expected when want is Ok.
  struct Case {
    const char* why;
    uint8_t layout;
    int announced, records;
    size_t cut;  // bytes removed from the end
    ReplyResult want;
    int ports;
  } cases[] = {
      {"no ports", 1, 0, 0, 0, ReplyResult::Ok, 0},
      {"six ports", 3, 6, 6, 0, ReplyResult::Ok, 6},
      {"seven announced keep six", 1, 7, 7, 0, ReplyResult::Ok, 6},
      {"eleven announced, six records", 3, 11, 6, 0, ReplyResult::Ok, 6},
      {"255 announced, six records", 1, 255, 6, 0, ReplyResult::Ok, 6},
      {"a port record cut short", 1, 2, 2, 1, ReplyResult::NotAReply, 0},
      {"fewer records than kept ports", 3, 3, 2, 0, ReplyResult::NotAReply, 0},
      {"fixed part without its count byte (A)", 1, 0, 0, 1, ReplyResult::NotAReply, 0},
      {"fixed part without its count byte (B)", 3, 0, 0, 1, ReplyResult::NotAReply, 0},
  };
  // At most six ports are kept however many are announced. Those kept must all be present: three
  // announced with two records is refused, while eleven announced with six records is accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto d = Reply(c.layout, c.announced, c.records);
    d.resize(d.size() - c.cut);
    devices::DeviceRecord r;
    EXPECT_EQ(Parse(d, r), c.want);
    if (c.want == ReplyResult::Ok) {
      EXPECT_EQ(r.PortCount(), c.ports);
    }
  }
}

TEST(ReplyTest, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
  for (uint8_t layout : {2, 3}) {
    const auto whole = Reply(layout, 2, 2);
    // Every length from 0 up to one byte short of the whole reply, the empty datagram included,
    // must be refused.
    for (size_t n = 0; n < whole.size(); ++n) {
      // A copy of exactly n bytes so that a read past it is caught by ASan.
      std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(n));
      devices::DeviceRecord r;
      EXPECT_EQ(Parse(part, r), ReplyResult::NotAReply) << "layout " << int(layout) << " length " << n;
    }
  }
}

// A wrong first byte means the datagram is no reply at all. A good magic with layout 0, 4 or 255
// is a reply of bad format: the hardware address is still filled in and the status column shows
// Bad Format, but layout fields such as the system name stay empty.
TEST(ReplyTest, BadMagicIsIgnoredAndUnknownLayoutsAreBadFormat) {
  devices::DeviceRecord r;
  auto d = Reply(1, 1, 1);
  d[0] = 0x2E;
  EXPECT_EQ(Parse(d, r), ReplyResult::NotAReply);
  for (uint8_t layout : {0, 4, 255}) {
    auto bad = Reply(1, 1, 1);
    bad[3] = layout;
    ASSERT_EQ(Parse(bad, r), ReplyResult::BadFormat);
    EXPECT_EQ(r.hw_address, "00408C123456");
    EXPECT_EQ(r.Value(views::kColStatus), "Bad Format");
    EXPECT_EQ(r.system_name, "");
  }
}

// Each text field is filled to its full width with no NUL. The parser must stop at the field width
// and not run into the next field. The offsets are those of kB.
TEST(ReplyTest, TextsWithoutNulStopAtTheFieldEnd) {
  auto d = Reply(3, 1, 1);
  std::memset(&d[4], 'N', 8);      // product number, 8
  std::memset(&d[12], 'T', 20);    // product type, 20
  std::memset(&d[32], 'D', 17);    // date code, 17
  std::memset(&d[60], 'S', 12);    // serial, 12
  std::memset(&d[84], 'Y', 128);   // system name, 128
  std::memset(&d[276], 'G', 80);   // status, 80
  // 357 is kB's first port record, and +2 skips its status and condition bytes.
  std::memset(&d[357 + 2], 'P', 16);  // port name, 16
  devices::DeviceRecord r;
  ASSERT_EQ(Parse(d, r), ReplyResult::Ok);
  EXPECT_EQ(r.product_number, std::string(8, 'N'));
  EXPECT_EQ(r.product_type, std::string(20, 'T'));
  EXPECT_EQ(r.datecode, std::string(17, 'D'));
  EXPECT_EQ(r.serial, std::string(12, 'S'));
  EXPECT_EQ(r.system_name, std::string(128, 'Y'));
  EXPECT_EQ(r.general_status, std::string(80, 'G'));
  EXPECT_EQ(r.ports[0].name, std::string(16, 'P'));
}

// Bytes after the announced records are ignored, and the port count still comes from the announced
// 1.
TEST(ReplyTest, OversizeDatagramsParseTheirLayoutOnly) {
  auto d = Reply(1, 1, 1);
  d.resize(4096, 0xAA);
  devices::DeviceRecord r;
  ASSERT_EQ(Parse(d, r), ReplyResult::Ok);
  EXPECT_EQ(r.PortCount(), 1);
}

TEST(ReplyTest, CommunitiesOfEveryLengthAndKeyRoundTripWithTheSimulatorsScrambling) {
  // Name lengths 0, 1, 6 and 31 with keys at both ends. A 31-byte name still leaves a NUL in the
  // 32-byte field, which the const char* conversion below needs.
  for (const std::string& name : std::vector<std::string>{"", "p", "public", std::string(31, 'x')}) {
    for (int key : {0, 1, 127, 255}) {
      auto field = devsim::ScrambleCommunity(name, static_cast<uint8_t>(key));
      DescrambleCommunity(field, static_cast<uint8_t>(key));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(field.data())), name) << key;
    }
  }
}

TEST(ReplyTest, StatusTextsSetTheFlags) {
  struct Case {
    const char* text;
    uint32_t flags;
    const char* level;
  } cases[] = {
      {"None", 0, "Good"},
      {"Download Mode", 0x10000, "F/W Update"},
      {"Self Test Detected an Error", 0x1000, "Good"},  // 0x1000 is in neither default mask
      {"CRC Error, Code Space Invalid", 0x1000, "Good"},
      {"Something else", 0, "Good"},
  };
  for (const auto& c : cases) {
    auto d = Reply(1, 1, 1);
    // The 80-byte status field at kA's offset 266 is cleared first, so no tail of "None" is left
    // after the copied text.
    std::memset(&d[266], 0, 80);
    std::memcpy(&d[266], c.text, std::strlen(c.text));
    devices::DeviceRecord r;
    ASSERT_EQ(Parse(d, r), ReplyResult::Ok);
    EXPECT_EQ(r.status_flags, c.flags) << c.text;
    EXPECT_EQ(r.Value(views::kColStatus), c.level) << c.text;
  }
}

TEST(RequestTest, DiscoveryRequestListsAtMost179Tails) {
  // With no tails the request is six bytes: magic, 1 in byte 3, the tail count in byte 4 and 0 in
  // byte 5. Each tail adds three big-endian bytes, so 400 tails are cut to 179, giving 6 + 179 * 3
  // = 543 bytes.
  EXPECT_EQ(BuildDiscoveryRequest({}), (std::vector<uint8_t>{0x2E, 0x2C, 0x3A, 0x01, 0x00, 0x00}));
  const std::vector<HwTail> two{0x123456, 0xABCDEF};
  EXPECT_EQ(BuildDiscoveryRequest(two),
            (std::vector<uint8_t>{0x2E, 0x2C, 0x3A, 1, 2, 0, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
  const std::vector<HwTail> many(400, 1);
  const auto full = BuildDiscoveryRequest(many);
  EXPECT_EQ(full.size(), 543u);
  EXPECT_EQ(full[4], 179);
}

TEST(RequestTest, AssignmentRefusesSerialsBeyond24BitsAndAddressesNoDeviceCanHave) {
  const auto ok = BuildAssignRequest(0x123456, 0x0A010203);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (std::vector<uint8_t>{0x2E, 0x2C, 0x3A, 2, 0x12, 0x34, 0x56, 10, 1, 2, 3}));
  EXPECT_TRUE(BuildAssignRequest(16777215, 0x0A010203));
  EXPECT_FALSE(BuildAssignRequest(16777216, 0x0A010203));
  for (uint32_t bad : {0u, 0xFFFFFFFFu, 0xE0000137u, 0xEFFFFFFFu, 0x7F000001u, 0x7F4D0001u})
    EXPECT_FALSE(BuildAssignRequest(1, bad)) << std::hex << bad;
}

}  // namespace
