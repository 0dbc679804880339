// The telnet parser and escaping.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telnet/telnet_parser.h"

namespace telnet {
namespace {

using Bytes = std::vector<uint8_t>;

// Collects what the parser hands on; data pieces are joined, commands kept apart.
struct Collector : Sink {
  // Bytes from every Data call are joined, so input fed in pieces compares equal to the same input
  // fed whole.
  Bytes data;
  // Each Command call stays its own entry, in the order the parser reported it.
  std::vector<Bytes> commands;
  void Data(const uint8_t* bytes, size_t count) override { data.insert(data.end(), bytes, bytes + count); }
  void Command(const uint8_t* bytes, size_t count) override { commands.emplace_back(bytes, bytes + count); }
};

// One input, the joined data it should yield and the commands it should yield, in order.
struct ParseCase {
  const char* reason;
  Bytes input;
  Bytes data;
  std::vector<Bytes> commands;
};

Bytes Repeat(uint8_t byte, size_t count) { return Bytes(count, byte); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<ParseCase> ParseCases() {
  // IAC SB COM-PORT-OPTION plus 29 bytes makes 3 + 29 = 32 bytes with no IAC SE. The case below
  // shows that at this length the whole subnegotiation is passed on as data.
  const Bytes long_subneg = Concat({{0xFF, 0xFA, 0x2C}, Repeat(0x41, 29)});  // 32 bytes, no SE
  return {
      {"plain data passes", {0x41, 0x42}, {0x41, 0x42}, {}},
      {"IAC IAC is one 0xFF", {0x41, 0xFF, 0xFF, 0x42}, {0x41, 0xFF, 0x42}, {}},
      {"DO COM-PORT-OPTION is a command", {0xFF, 0xFD, 0x2C}, {}, {{0xFF, 0xFD, 0x2C}}},
      {"IAC before a non-command byte is data", {0xFF, 0x41}, {0xFF, 0x41}, {}},
      {"two-byte command (NOP)", {0x41, 0xFF, 0xF1, 0x42}, {0x41, 0x42}, {{0xFF, 0xF1}}},
      {"server notification is a command",
       {0xFF, 0xFA, 0x2C, 0x6B, 0x01, 0xFF, 0xF0},
       {},
       {{0xFF, 0xFA, 0x2C, 0x6B, 0x01, 0xFF, 0xF0}}},
      {"SET-BAUDRATE answer 9600 between data",
       {0x31, 0xFF, 0xFA, 0x2C, 0x65, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0, 0x32},
       {0x31, 0x32},
       {{0xFF, 0xFA, 0x2C, 0x65, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0}}},
      {"IAC IAC inside a subnegotiation is one 0xFF of it",
       {0xFF, 0xFA, 0x2C, 0x65, 0x00, 0x00, 0xFF, 0xFF, 0x80, 0xFF, 0xF0},
       {},
       {{0xFF, 0xFA, 0x2C, 0x65, 0x00, 0x00, 0xFF, 0x80, 0xFF, 0xF0}}},
      {"IAC and a command inside a subnegotiation: its bytes become data",
       {0xFF, 0xFA, 0x2C, 0x41, 0xFF, 0xFD, 0x2C},
       {0xFF, 0xFA, 0x2C, 0x41},
       {{0xFF, 0xFD, 0x2C}}},
      {"a subnegotiation reaching 32 bytes is data", Concat({long_subneg, {0x42}}),
       Concat({long_subneg, {0x42}}), {}},
      {"a 31-byte subnegotiation is still a command",
       Concat({{0xFF, 0xFA, 0x2C}, Repeat(0x41, 26), {0xFF, 0xF0}}),
       {},
       {Concat({{0xFF, 0xFA, 0x2C}, Repeat(0x41, 26), {0xFF, 0xF0}})}},
  };
}

// Cuts must rise and stay within the input. Each Feed covers the bytes up to the next cut, and the
// last Feed takes the rest. For a 5-byte input with cuts {2}, the parser gets 2 bytes and then 3;
// with no cuts it gets one Feed of all 5.
Collector ParseInPieces(const Bytes& input, const std::vector<size_t>& cuts) {
  Parser parser;
  Collector out;
  size_t start = 0;
  for (size_t cut : cuts) {
    parser.Feed(input.data() + start, cut - start, out);
    start = cut;
  }
  parser.Feed(input.data() + start, input.size() - start, out);
  return out;
}

void ExpectParsed(const ParseCase& c, const std::vector<size_t>& cuts, const std::string& how) {
  const Collector out = ParseInPieces(c.input, cuts);
  EXPECT_EQ(out.data, c.data) << c.reason << " (" << how << ")";
  EXPECT_EQ(out.commands, c.commands) << c.reason << " (" << how << ")";
}

// Every case is parsed whole, split once at each possible point, and fed one byte at a time. So
// the parser must carry a half-read command across Feed calls and still give identical output.
TEST(TelnetParser, SameResultWhateverTheInputIsSplit) {
  for (const ParseCase& c : ParseCases()) {
    ExpectParsed(c, {}, "whole");
    // For a 3-byte input this tries cuts 1 and 2.
    for (size_t cut = 1; cut < c.input.size(); ++cut)
      ExpectParsed(c, {cut}, "split at " + std::to_string(cut));
    std::vector<size_t> every;
    for (size_t cut = 1; cut < c.input.size(); ++cut) every.push_back(cut);
    ExpectParsed(c, every, "byte by byte");
  }
}

// After IAC SB COM-PORT-OPTION the parser is inside a subnegotiation. Reset must drop those bytes,
// emitting them neither as a command nor as data, so the next byte is plain data.
TEST(TelnetParser, ResetDropsAHalfCommand) {
  Parser parser;
  Collector out;
  const Bytes half{0xFF, 0xFA, 0x2C};
  parser.Feed(half.data(), half.size(), out);
  EXPECT_EQ(parser.state(), Parser::State::Subneg);
  parser.Reset();
  const Bytes data{0x41};
  parser.Feed(data.data(), data.size(), out);
  EXPECT_EQ(out.data, data);
  EXPECT_TRUE(out.commands.empty());
}

// Each 0xFF becomes 0xFF 0xFF. Five input bytes with three 0xFF give eight, and the parser folds
// them back to the original five.
TEST(TelnetEscape, DoublesEveryIac) {
  Bytes escaped;
  const Bytes data{0x10, 0xFF, 0x20, 0xFF, 0xFF};
  AppendEscaped(data.data(), data.size(), escaped);
  EXPECT_EQ(escaped, (Bytes{0x10, 0xFF, 0xFF, 0x20, 0xFF, 0xFF, 0xFF, 0xFF}));
  Collector back;
  Parser().Feed(escaped.data(), escaped.size(), back);
  EXPECT_EQ(back.data, data);
}

}  // namespace
}  // namespace telnet
