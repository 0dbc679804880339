// corvane-snmp's value texts: what it prints for each syntax and what it
// takes for a set.
#include <gtest/gtest.h>

#include "snmp_test_support.h"
#include "snmp/value_text.h"

using namespace snmp_test;

namespace {

TEST(ValueTextTest, PrintsLikeNetSnmp) {
  // The CR LF must come out escaped, so a value cannot start a line of its own in the printed
  // output.
  const std::string forged_text = "a\r\nTRAP from 10.0.0.1";
  Bytes forged(forged_text.begin(), forged_text.end());
  // Octets() only points into these vectors, so they stay alive through the loop that prints them.
  Bytes text{'o', 'k'}, binary{0x00, 0xA0, 0xFF}, ip{10, 1, 2, 3}, empty;
  Oid sys_name{1, 3, 6, 1, 2, 1, 1, 5, 0};
  smiVALUE oid = Null(SNMP_SYNTAX_OID);
  oid.value.oid = sys_name.view();
  smiVALUE c64 = Null(SNMP_SYNTAX_CNTR64);
  // The high part 1 and the low part 2 give 1 * 4294967296 + 2 = 4294967298.
  c64.value.hNumber = {1, 2};
  const struct {
    smiVALUE value;
    const char* text;
  } cases[] = {
      {Int(-3), "INTEGER: -3"},
      {Octets(SNMP_SYNTAX_OCTETS, text), "STRING: \"ok\""},
      {Octets(SNMP_SYNTAX_OCTETS, forged), "STRING: \"a\\r\\nTRAP from 10.0.0.1\""},  // no line of its own
      {Octets(SNMP_SYNTAX_OCTETS, binary), "Hex-STRING: 00 A0 FF "},  // not printable
      {Octets(SNMP_SYNTAX_OCTETS, empty), "\"\""},
      {Octets(SNMP_SYNTAX_IPADDR, ip), "IpAddress: 10.1.2.3"},
      {oid, "OID: .1.3.6.1.2.1.1.5.0"},
      {Unsigned(SNMP_SYNTAX_CNTR32, 4000000000u), "Counter32: 4000000000"},
      {Unsigned(SNMP_SYNTAX_GAUGE32, 7), "Gauge32: 7"},
      {Unsigned(SNMP_SYNTAX_TIMETICKS, 12345), "Timeticks: (12345) 0:02:03.45"},
      {Unsigned(SNMP_SYNTAX_TIMETICKS, 8640000 + 360000), "Timeticks: (9000000) 1 day, 1:00:00.00"},
      {c64, "Counter64: 4294967298"},
      {Null(), "NULL"},
      {Null(SNMP_SYNTAX_NOSUCHOBJECT), "No Such Object available on this agent at this OID"},
      {Null(SNMP_SYNTAX_ENDOFMIBVIEW), "No more variables left in this MIB View (It is past the end of the MIB tree)"},
  };
  for (const auto& c : cases) EXPECT_EQ(snmp::ValueText(c.value), c.text);
}

// ParseSetValue returns an empty string on success and a problem text otherwise. The value it
// builds points into `storage` or `arcs`, which is why both live until the value has been printed.
TEST(ValueTextTest, SetValuesFromTypeLetters) {
  const struct {
    char type;
    const char* text;
    bool ok;
    smiUINT32 syntax;
    const char* shown;  // how the parsed value prints
  } cases[] = {
      {'i', "-2147483648", true, SNMP_SYNTAX_INT, "INTEGER: -2147483648"},
      {'i', "2147483648", false, 0, nullptr},  // beyond INTEGER
      {'i', "12abc", false, 0, nullptr},
      {'u', "4294967295", true, SNMP_SYNTAX_GAUGE32, "Gauge32: 4294967295"},
      {'u', "-1", false, 0, nullptr},
      {'t', "100", true, SNMP_SYNTAX_TIMETICKS, "Timeticks: (100) 0:00:01.00"},
      {'s', "hello world", true, SNMP_SYNTAX_OCTETS, "STRING: \"hello world\""},
      {'x', "00 a0:FF", true, SNMP_SYNTAX_OCTETS, "Hex-STRING: 00 A0 FF "},
      {'x', "0a0", false, 0, nullptr},  // half a byte
      {'a', "192.0.2.1", true, SNMP_SYNTAX_IPADDR, "IpAddress: 192.0.2.1"},
      {'a', "192.0.2", false, 0, nullptr},
      {'o', ".1.3.6.1.4.1", true, SNMP_SYNTAX_OID, "OID: .1.3.6.1.4.1"},
      {'o', "1", false, 0, nullptr},  // an OID needs two sub-identifiers
      {'q', "1", false, 0, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> storage;
    std::vector<smiUINT32> arcs;
    smiVALUE value;
    const std::string problem = snmp::ParseSetValue(c.type, c.text, storage, arcs, value);
    // The problem text goes into the failure message to show why a case was refused.
    EXPECT_EQ(problem.empty(), c.ok) << c.type << " " << c.text << ": " << problem;
    if (!c.ok) continue;
    EXPECT_EQ(value.syntax, c.syntax) << c.text;
    EXPECT_EQ(snmp::ValueText(value), c.shown) << c.text;
  }
}

}  // namespace
