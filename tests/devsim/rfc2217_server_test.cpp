/*
 * Checks the RFC 2217 server against whole Telnet byte streams. Each table row is fed through
 * Serve at every split point, and the bytes sent back to the client and forwarded to the serial
 * side are compared. Serve builds the server with three callbacks that append serial output,
 * client output and purge requests into an Outcome, then reads the line settings once all input is
 * in. Further tests cover the settings kept after a setup sequence, SET-CONTROL queries, purges
 * and the IAC escaping helper.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rfc2217_server.h"

namespace devsim {
namespace {

using Bytes = std::vector<uint8_t>;

// Everything the server emitted through its callbacks during one Serve call, plus its line
// settings at the end.
struct Outcome {
  Bytes serial, client;
  std::vector<uint8_t> purges;
  LineSettings settings;
};

// Feeds the input in two chunks split at `split`: the server must not care
// where a TCP segment ends.
Outcome Serve(const Bytes& input, std::size_t split) {
  Outcome out;
  Rfc2217Server server({[&](std::span<const uint8_t> b) { out.serial.insert(out.serial.end(), b.begin(), b.end()); },
                        [&](std::span<const uint8_t> b) { out.client.insert(out.client.end(), b.begin(), b.end()); },
                        [&](uint8_t what) { out.purges.push_back(what); }});
  // A split of 0 makes the first chunk empty, and a split equal to the input size makes the second
  // one empty, so Feed on an empty span is exercised too.
  server.Feed(std::span<const uint8_t>(input.data(), split));
  server.Feed(std::span<const uint8_t>(input.data() + split, input.size() - split));
  out.settings = server.Settings();
  return out;
}

// Both expected byte strings are exact and empty when nothing may be sent; why labels the case in
// failure traces.
struct Row {
  const char* why;
  Bytes input;
  Bytes toClient;
  Bytes toSerial;
};

// 0xFF is IAC, 0xFA and 0xF0 open and close a subnegotiation, and 44 is the COM-PORT option.
// Answers carry the command plus 100, so SET-BAUDRATE 1 comes back as 101, and 9600 is the
// big-endian 0x00 0x00 0x25 0x80.
const Row kRows[] = {
    {"SET-BAUDRATE 9600 is acknowledged with 101 and the value",
     {0xFF, 0xFA, 44, 1, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0},
     {0xFF, 0xFA, 44, 101, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0}, {}},
    {"baud 0 asks for the current rate",
     {0xFF, 0xFA, 44, 1, 0, 0, 0, 0, 0xFF, 0xF0},
     {0xFF, 0xFA, 44, 101, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0}, {}},
    {"a rate with 0xFF bytes arrives and leaves doubled",
     {0xFF, 0xFA, 44, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0},
     {0xFF, 0xFA, 44, 101, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}, {}},
    {"line control as the program sends it: stop, parity, data size",
     {0xFF, 0xFA, 44, 4, 1, 0xFF, 0xF0, 0xFF, 0xFA, 44, 3, 1, 0xFF, 0xF0, 0xFF, 0xFA, 44, 2, 8, 0xFF, 0xF0},
     {0xFF, 0xFA, 44, 104, 1, 0xFF, 0xF0, 0xFF, 0xFA, 44, 103, 1, 0xFF, 0xF0, 0xFF, 0xFA, 44, 102, 8, 0xFF, 0xF0},
     {}},
    {"data size 9 is refused by answering the size in force",
     {0xFF, 0xFA, 44, 2, 9, 0xFF, 0xF0}, {0xFF, 0xFA, 44, 102, 8, 0xFF, 0xF0}, {}},
    {"the program's offers are accepted once each",
     {0xFF, 0xFB, 0, 0xFF, 0xFB, 44, 0xFF, 0xFB, 44}, {0xFF, 0xFD, 0, 0xFF, 0xFD, 44}, {}},
    {"unknown options are refused, DO ECHO with WONT",
     {0xFF, 0xFD, 1, 0xFF, 0xFB, 24}, {0xFF, 0xFC, 1, 0xFF, 0xFE, 24}, {}},
    {"data around an escaped 0xFF and an unanswered NOP",
     {'a', 0xFF, 0xFF, 'b', 0xFF, 241, 'c'}, {}, {'a', 0xFF, 'b', 'c'}},
    {"an empty SIGNATURE asks for ours",
     {0xFF, 0xFA, 44, 0, 0xFF, 0xF0},
     {0xFF, 0xFA, 44, 100, 'c', 'o', 'r', 'v', 'a', 'n', 'e', '-', 'd', 'e', 'v', 's', 'i', 'm', 0xFF, 0xF0}, {}},
    {"modem state poll reports CTS, DSR and carrier",
     {0xFF, 0xFA, 44, 7, 0xFF, 0xF0}, {0xFF, 0xFA, 44, 107, 0xB0, 0xFF, 0xF0}, {}},
    {"a subnegotiation of another option is ignored",
     {0xFF, 0xFA, 24, 1, 0xFF, 0xF0, 'x'}, {}, {'x'}},
};

TEST(Rfc2217Server, AnswersAtEverySplit) {
  for (const Row& row : kRows) {
    // The bound is inclusive, so the case where all input arrives in the first chunk is run as
    // well.
    for (std::size_t split = 0; split <= row.input.size(); ++split) {
      SCOPED_TRACE(std::string(row.why) + ", split at " + std::to_string(split));
      Outcome out = Serve(row.input, split);
      EXPECT_EQ(out.client, row.toClient);
      EXPECT_EQ(out.serial, row.toSerial);
    }
  }
}

TEST(Rfc2217Server, KeepsWhatItWasGiven) {
  // pyserial's sequence for 19200 7E2 with RTS/CTS, then DTR off and break.
  Bytes input = {0xFF, 0xFA, 44, 1, 0, 0, 0x4B, 0x00, 0xFF, 0xF0, 0xFF, 0xFA, 44, 2, 7, 0xFF, 0xF0,
                 0xFF, 0xFA, 44, 3, 3, 0xFF, 0xF0, 0xFF, 0xFA, 44, 4, 2, 0xFF, 0xF0, 0xFF, 0xFA, 44, 5, 3, 0xFF, 0xF0,
                 0xFF, 0xFA, 44, 5, 9, 0xFF, 0xF0, 0xFF, 0xFA, 44, 5, 5, 0xFF, 0xF0};
  // 19200 is 0x00 0x00 0x4B 0x00. SET-CONTROL 3, 9 and 5 set hardware flow, DTR off and break on,
  // while RTS is never sent and keeps its on state.
  LineSettings s = Serve(input, 0).settings;
  EXPECT_EQ(DescribeLineSettings(s),
            "baud 19200 data 7 parity even stop 2 flow hardware dtr off rts on break on");
}

TEST(Rfc2217Server, SetControlQueriesReportTheCurrentState) {
  // Value 2 sets XON/XOFF flow, then 0, 10 and 4 query flow, RTS and break; each query is answered
  // with the state in force: 2, 11 (RTS on) and 6 (break off).
  Bytes input = {0xFF, 0xFA, 44, 5, 2, 0xFF, 0xF0, 0xFF, 0xFA, 44, 5, 0, 0xFF, 0xF0,
                 0xFF, 0xFA, 44, 5, 10, 0xFF, 0xF0, 0xFF, 0xFA, 44, 5, 4, 0xFF, 0xF0};
  Bytes expected = {0xFF, 0xFA, 44, 105, 2, 0xFF, 0xF0, 0xFF, 0xFA, 44, 105, 2, 0xFF, 0xF0,
                    0xFF, 0xFA, 44, 105, 11, 0xFF, 0xF0, 0xFF, 0xFA, 44, 105, 6, 0xFF, 0xF0};
  EXPECT_EQ(Serve(input, 0).client, expected);
}

TEST(Rfc2217Server, PurgeReachesTheLineAndIsAcknowledged) {
  // PURGE-DATA 3 reaches the purge callback and is echoed as 112; the value 7 reaches neither the
  // callback nor the client.
  Outcome out = Serve({0xFF, 0xFA, 44, 12, 3, 0xFF, 0xF0, 0xFF, 0xFA, 44, 12, 7, 0xFF, 0xF0}, 0);
  EXPECT_EQ(out.purges, std::vector<uint8_t>{3});
  EXPECT_EQ(out.client, (Bytes{0xFF, 0xFA, 44, 112, 3, 0xFF, 0xF0}));
}

TEST(Rfc2217Server, EscapeDoublesIac) {
  Bytes data = {0x10, 0xFF, 0x20};
  EXPECT_EQ(Rfc2217Server::Escape(data), (Bytes{0x10, 0xFF, 0xFF, 0x20}));
}

}  // namespace
}  // namespace devsim
