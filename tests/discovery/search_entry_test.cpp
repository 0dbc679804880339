/*
 * Tests that ParseSearchEntry accepts only the exact forms of a search-list entry and refuses
 * every near miss. The accepted forms are a dotted address, an address followed by <DB>, three
 * octets followed by .*, Multicast<ttl> with ttl 1 to 255, File<path> and a host name.
 * AddressOfLine must take the leading address of an address-file line and give an empty string for
 * comment and empty lines.
 */
#include "discovery/search_entry.h"

#include <gtest/gtest.h>

using namespace discovery;
using Kind = SearchEntry::Kind;

namespace {

TEST(SearchEntryTest, ExactFormsOnly) {
  // The defaults after ok let refused cases list only their text. An accepted entry carries a ttl
  // or text only when its kind uses one, and a subnet's address has 0 as its last octet.
  struct Case {
    const char* entry;
    bool ok;
    Kind kind = Kind::Address;
    uint32_t address = 0;
    int ttl = 0;
    const char* text = "";
  } cases[] = {
      {"10.1.2.7", true, Kind::Address, 0x0A010207},
      {"10.1.2.255<DB>", true, Kind::DirectedBroadcast, 0x0A0102FF},
      {"10.1.2.*", true, Kind::Subnet, 0x0A010200},
      {"Multicast<16>", true, Kind::Multicast, 0, 16},
      {"Multicast<1>", true, Kind::Multicast, 0, 1},
      {"Multicast<255>", true, Kind::Multicast, 0, 255},
      {"File</tmp/list.txt>", true, Kind::File, 0, 0, "/tmp/list.txt"},
      {"printer-3.lab", true, Kind::HostName, 0, 0, "printer-3.lab"},
      {"", false},
      {"10.1.2", false},                 // three octets alone
      {"10.1.2.256", false},
      {"10.1.2.7 ", false},
      {"10.1.*", false},                 // subnet needs three octets
      {"10.1.2.3.*", false},
      {"10.1.300.*", false},
      {"10.1.2*", false},
      {"*", false},
      {"10.1.2.*.", false},
      {"File<*.txt>", false},            // a "*" anywhere is a subnet, and this is none
      {"10.1.2.x<DB>", false},
      {"<DB>", false},
      {"Multicast<0>", false},
      {"Multicast<256>", false},
      {"Multicast<>", false},
      {"Multicast<1x>", false},
      {"Multicast<16", false},
      {"Multicast16", false},
      {"File<>", false},
      {"File</tmp/x", false},
      {"Filex", false},
      {"-bad", false},
      {"host name", false},
  };
  for (const auto& c : cases) {
    const auto got = ParseSearchEntry(c.entry);
    // Stopping on a wrong acceptance or refusal means the optional is dereferenced below only when
    // it holds a value.
    ASSERT_EQ(got.has_value(), c.ok) << '"' << c.entry << '"';
    if (!got) continue;
    EXPECT_EQ(got->kind, c.kind) << c.entry;
    EXPECT_EQ(got->address, c.address) << c.entry;
    EXPECT_EQ(got->ttl, c.ttl) << c.entry;
    EXPECT_EQ(got->text, c.text) << c.entry;
  }
}

TEST(SearchEntryTest, AddressFileLinesGiveTheirLeadingAddress) {
  EXPECT_EQ(AddressOfLine("10.0.0.5"), "10.0.0.5");
  EXPECT_EQ(AddressOfLine("10.0.0.5   # front desk"), "10.0.0.5");
  EXPECT_EQ(AddressOfLine("# comment"), "");
  EXPECT_EQ(AddressOfLine(""), "");
}

}  // namespace
