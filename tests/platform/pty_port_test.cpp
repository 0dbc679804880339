/*
 * Tests PtyPort, which makes a pseudo-terminal reachable through a named symlink in a private port
 * directory. The port reports what a program does on that terminal as events: opens, closes,
 * writes and termios changes. PortFixture holds a port, its TempDir and a QueueTarget. Tests open
 * the link as a program would, collect events with TakeEvents or WaitFor, and move bytes with the
 * port's Read and Write. The helpers here read with a deadline, build byte patterns and count
 * directory entries to spot leaks.
 */
#include "platform/pty_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <numeric>
#include <thread>

#include "platform/baud_rate.h"
#include "pty_test_support.h"

namespace {

using platform::PtyEvent;
using Kind = platform::PtyEvent::Kind;
using pty_test::CountKind;
using pty_test::PortFixture;
using namespace std::chrono_literals;

bool HasKind(const std::vector<PtyEvent>& events, Kind kind) { return CountKind(events, kind) > 0; }

// Reads exactly `count` bytes from fd, waiting up to 5 s in all.
std::vector<uint8_t> ReadExactly(int fd, size_t count) {
  std::vector<uint8_t> got;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    // Polls in 100 ms slices so that the 5 s deadline is rechecked even when nothing arrives.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    uint8_t chunk[4096];
    // Asks only for the bytes still missing, so nothing past count is taken from the pty.
    ssize_t n = read(fd, chunk, std::min(sizeof chunk, count - got.size()));
    // End of file or an error, such as a hang-up, stops early and returns fewer than count bytes.
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
  }
  return got;
}

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  // i*7 steps through all 256 byte values because 7 and 256 share no factor, and i/256 shifts each
  // later run. For example, i=256 gives 1792+1 = 1793, which is byte 1 rather than 0, so a dropped
  // or repeated 256-byte block shows as a mismatch.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return bytes;
}

int CountEntries(const std::string& dir) {
  // Starts at -2 so that "." and ".." are not counted; a directory that cannot be opened returns
  // -2.
  int n = -2;  // . and ..
  if (DIR* d = opendir(dir.c_str())) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

TEST(PtyPort, LinkReachesAPrivateSlaveInAPrivateDirectory) {
  PortFixture f;
  ASSERT_EQ(f.created, 0);
  char target[256] = {};
  // readlink writes no terminating NUL, so the buffer is zeroed and one byte is held back for it.
  ASSERT_GT(readlink(f.port.link_path().c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), f.port.slave_path());
  struct stat st {};
  ASSERT_EQ(stat(f.port.slave_path().c_str(), &st), 0);
  // With a 0600 slave inside a 0700 directory, only the owner can reach the pty.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(f.dir.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PtyPort, OpenedOnFirstOpenAndClosedOnlyOnLastClose) {
  PortFixture f;
  ASSERT_EQ(f.created, 0);
  EXPECT_TRUE(f.port.TakeEvents().empty());

  int first = f.OpenLink();
  ASSERT_GE(first, 0);
  auto events = f.port.TakeEvents();  // opens before the call are always included
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Opened);

  // A second, read-only descriptor must not raise a second Opened, and closing the first while it
  // is held must not raise Closed.
  int second = f.OpenLink(O_RDONLY | O_NOCTTY);
  ASSERT_GE(second, 0);
  close(first);
  EXPECT_TRUE(f.port.TakeEvents().empty());

  close(second);
  events = f.port.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Closed);

  // The pty stays usable for the next program.
  int again = f.OpenLink();
  ASSERT_GE(again, 0);
  // Opening again after the last close raises a fresh Opened.
  EXPECT_EQ(f.port.TakeEvents().size(), 1u);
  close(again);
}

// A program that closes and opens again at once leaves no hang-up on the
// master to see; every close is still a session's end and every open the next
// one's start, each with a number of its own. A second descriptor opened and
// closed meanwhile (read-only, as stty does) starts nothing.
TEST(PtyPort, CloseAndReopenAtOnceAreTwoSessions) {
  constexpr size_t kReopens = 50;
  PortFixture f;
  int fd = f.OpenLink();
  ASSERT_GE(fd, 0);
  for (size_t i = 0; i < kReopens; ++i) {
    close(fd);
    fd = f.OpenLink();
    ASSERT_GE(fd, 0);
    const int other = f.OpenLink(O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    close(other);
  }
  // Events arrive asynchronously, so WaitFor keeps collecting until all 51 opens are in: the first
  // open plus 50 reopens.
  auto events = f.WaitFor([](const auto& got) { return CountKind(got, Kind::Opened) >= kReopens + 1; });
  EXPECT_EQ(CountKind(events, Kind::Opened), kReopens + 1);
  EXPECT_EQ(CountKind(events, Kind::Closed), kReopens);
  uint64_t session = 0;
  for (const PtyEvent& event : events) {
    if (event.kind != Kind::Opened) continue;
    // Session numbers rise with each Opened. OpenSession reports the latest one while the pty is
    // open and 0 once it is closed.
    EXPECT_GT(event.session, session);
    session = event.session;
  }
  EXPECT_EQ(f.port.OpenSession(), session);
  close(fd);
  events = f.WaitFor([](const auto& got) { return HasKind(got, Kind::Closed); });
  EXPECT_EQ(CountKind(events, Kind::Closed), 1u);
  EXPECT_EQ(f.port.OpenSession(), 0u);
}

TEST(PtyPort, OwnerIsPostedWhenEventsWait) {
  PortFixture f;
  int fd = f.OpenLink();
  ASSERT_GE(fd, 0);
  // Waiting events make the port post kEventMessage to the target given at construction.
  auto message = f.target.Take(3s);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->message, pty_test::kEventMessage);
  close(fd);
}

TEST(PtyPort, NoEventsWhileDisabled) {
  PortFixture f;
  // While events are disabled, neither the open nor the close shows up in TakeEvents.
  f.port.SetEventsEnabled(false);
  int fd = f.OpenLink();
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(f.port.TakeEvents().empty());
}

TEST(PtyPort, EveryByteValueAndALargeBlockTravelBothWays) {
  PortFixture f;
  int fd = f.OpenLinkRaw();
  ASSERT_GE(fd, 0);

  // Every byte value, then a block well past the port's read buffer.
  std::vector<uint8_t> sent = Pattern(256 + 300 * 1024);
  // iota overwrites the first 256 bytes with 0..255, so every byte value is sent once and in order
  // before the patterned block.
  std::iota(sent.begin(), sent.begin() + 256, 0);

  // Program -> port: the program's writes block while the port's buffer is full.
  std::thread program([&] {
    for (size_t done = 0; done < sent.size();) {
      ssize_t n = write(fd, sent.data() + done, sent.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  });
  std::vector<uint8_t> received;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (received.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
    f.target.Take(50ms);
    f.port.TakeEvents();
    // Each pass drains Read in 1022-byte chunks until it returns 0, and the loop gives up after 10
    // s.
    uint8_t chunk[1022];
    while (size_t n = f.port.Read(chunk, sizeof chunk)) received.insert(received.end(), chunk, chunk + n);
  }
  program.join();
  EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size();

  // Port -> program.
  std::vector<uint8_t> echoed;
  std::thread reader([&] { echoed = ReadExactly(fd, sent.size()); });
  // Write can accept part of the data or none of it while the pty is full. A zero return sleeps 1
  // ms and tries again, with up to 10 s more allowed.
  for (size_t done = 0; done < sent.size() && std::chrono::steady_clock::now() < deadline + 10s;) {
    size_t n = f.port.Write(sent.data() + done, sent.size() - done);
    if (n == 0) std::this_thread::sleep_for(1ms);
    done += n;
  }
  reader.join();
  EXPECT_TRUE(echoed == sent) << "program read " << echoed.size() << " of " << sent.size();
  close(fd);
}

TEST(PtyPort, WhatTheProgramWroteBeforeClosingIsReportedBeforeTheClose) {
  PortFixture f;
  int fd = f.OpenLink();
  ASSERT_GE(fd, 0);
  const char text[] = "bye";
  ASSERT_EQ(write(fd, text, 3), 3);
  close(fd);
  auto events = f.WaitFor([](const auto& got) { return HasKind(got, Kind::Closed); });
  // Opened comes first, DataWritten for "bye" next and Closed last. The 3 bytes are still buffered
  // for Read after the close.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].kind, Kind::Opened);
  EXPECT_EQ(events[1].kind, Kind::DataWritten);
  EXPECT_EQ(events.back().kind, Kind::Closed);
  EXPECT_EQ(f.port.Buffered(), 3u);
}

TEST(PtyPort, BytesWrittenWhileClosedAreDiscardedOnOpen) {
  PortFixture f;
  const uint8_t stale[] = {'o', 'l', 'd'};
  // These bytes are written while no program has the pty open. The open must discard them, so the
  // program reads only "new".
  f.port.Write(stale, sizeof stale);
  int fd = f.OpenLink(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  f.port.TakeEvents();  // the open is handled here at the latest
  const uint8_t fresh[] = {'n', 'e', 'w'};
  EXPECT_EQ(f.port.Write(fresh, sizeof fresh), sizeof fresh);
  auto got = ReadExactly(fd, 3);
  EXPECT_EQ(std::string(got.begin(), got.end()), "new");
  close(fd);
}

TEST(PtyPort, ProgramThatClearsExtprocIsStillHeard) {
  PortFixture f;
  int fd = f.OpenLink();
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  // Clearing EXTPROC together with a baud change must still produce exactly one LineChanged.
  tio.c_lflag &= ~EXTPROC;
  cfsetspeed(&tio, B1200);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
  auto events = f.WaitFor([](const auto& got) { return HasKind(got, Kind::LineChanged); });
  ASSERT_EQ(CountKind(events, Kind::LineChanged), 1u);

  // The port put EXTPROC back, so the next change arrives as a status byte too.
  cfsetspeed(&tio, B2400);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
  events = f.WaitFor([](const auto& got) { return HasKind(got, Kind::LineChanged); });
  ASSERT_EQ(CountKind(events, Kind::LineChanged), 1u);
  EXPECT_EQ(events.back().line.baud, 2400u);
  close(fd);
}

TEST(PtyPort, DeletingAPortInUseHangsUpTheProgramAndRemovesTheLink) {
  PortFixture f;
  int fd = f.OpenLink();
  ASSERT_GE(fd, 0);
  const std::string link = f.port.link_path();
  f.port.Delete();
  uint8_t byte;
  // After Delete, the program's read returns 0 or -1 instead of blocking, and lstat finds no link.
  EXPECT_LE(read(fd, &byte, 1), 0);
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0);
  close(fd);
}

TEST(PtyPort, ASecondPortOfTheSameNameIsRefused) {
  PortFixture f;
  ASSERT_EQ(f.created, 0);
  platform::PtyPort other(f.dir.path(), f.target, pty_test::kEventMessage);
  // Create returns an errno value: EEXIST while another port holds the name, 0 for a free one.
  EXPECT_EQ(other.Create("COM1"), EEXIST);
  EXPECT_EQ(other.Create("COM2"), 0);
}

TEST(PtyPort, ManyCreatesAndDeletesLeaveNothingBehind) {
  TempDir dir;
  platform::QueueTarget target;
  // After 300 create and destroy cycles, the counts of descriptors, threads and directory entries
  // must be back where they started.
  const int fds_before = CountEntries("/proc/self/fd");
  const int threads_before = CountEntries("/proc/self/task");
  for (int i = 0; i < 300; ++i) {
    platform::PtyPort port(dir.path(), target, pty_test::kEventMessage);
    // i % 7 + 1 reuses names, so cycle 7 makes COM1 again. Every destroyed port must therefore
    // have released its name and link.
    ASSERT_EQ(port.Create("COM" + std::to_string(i % 7 + 1)), 0) << "cycle " << i;
    port.SetEventsEnabled(true);
    // Every 50th cycle (0, 50, ..., 250) also opens and closes the slave, so ports that saw an
    // open are torn down as well.
    if (i % 50 == 0) {
      int fd = open(port.link_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      close(fd);
    }
  }
  EXPECT_EQ(CountEntries("/proc/self/fd"), fds_before);
  EXPECT_EQ(CountEntries("/proc/self/task"), threads_before);
  EXPECT_EQ(CountEntries(dir.path()), 0);
}

// The kernel allows 128 inotify instances per user by default: ports share one.
TEST(PtyPort, MorePortsThanInotifyInstancesShareOneAndEachSeesItsOwnOpens) {
  auto inotify_instances = [] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      // Inotify descriptors show in /proc/self/fd as links to "anon_inode:inotify". A failed
      // readlink leaves an empty path, which matches nothing.
      if (std::filesystem::read_symlink(entry.path(), error).string() == "anon_inode:inotify") ++count;
    }
    return count;
  };
  TempDir dir;
  platform::QueueTarget target;
  std::vector<std::unique_ptr<platform::PtyPort>> ports;
  // 130 ports exceed the default 128 instances, so some Create calls would fail if each port held
  // its own instance.
  for (int i = 1; i <= 130; ++i) {
    ports.push_back(std::make_unique<platform::PtyPort>(dir.path(), target, pty_test::kEventMessage));
    ASSERT_EQ(ports.back()->Create("COM" + std::to_string(i)), 0) << i;
    ports.back()->SetEventsEnabled(true);
  }
  EXPECT_EQ(inotify_instances(), 1);
  // For the first, middle and last ports, an open must set IsOpen on that port alone, so the
  // shared instance routes each event to its owner.
  for (const size_t i : {0u, 64u, 129u}) {
    SCOPED_TRACE(i);
    const int fd = open(ports[i]->link_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (size_t j = 0; j < ports.size(); ++j) EXPECT_EQ(ports[j]->IsOpen(), i == j) << j;
    close(fd);
    EXPECT_FALSE(ports[i]->IsOpen());
  }
  ports.clear();
  EXPECT_EQ(inotify_instances(), 0) << "the instance ends with the last port";
}

TEST(PtyPort, StrictBaudDeliversNoFasterThanTheLineInOrder) {
  PortFixture f;
  // 57600 baud at 10 bits per byte gives 5760 bytes a second, and a 100 ms burst is 576 bytes.
  int fd = f.OpenLinkRaw(B57600);  // 5760 bytes a second, 576 in a burst
  ASSERT_GE(fd, 0);
  // Waiting for LineChanged ensures the port knows the baud before strict mode paces by it.
  f.WaitFor([](const auto& got) { return HasKind(got, Kind::LineChanged); });
  f.port.SetStrictBaud(true);

  std::vector<uint8_t> data = Pattern(2000);
  std::vector<uint8_t> got;
  std::thread reader([&] { got = ReadExactly(fd, data.size()); });
  // The first Write empties the full bucket.
  size_t done = f.port.Write(data.data(), data.size());
  EXPECT_EQ(done, 576u);  // a full bucket: what the line sends in 100 ms
  size_t second = f.port.Write(data.data() + done, data.size() - done);
  EXPECT_LT(second, 576u);  // right after, only what the line sent meanwhile
  done += second;
  // The remaining bytes go out as the bucket refills, roughly 0.25 s at 5760 bytes a second. 1000
  // calls 5 ms apart bound the wait.
  for (int calls = 0; done < data.size() && calls < 1000; ++calls) {
    done += f.port.Write(data.data() + done, data.size() - done);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(done, data.size());
  reader.join();
  EXPECT_TRUE(got == data);
  close(fd);
}

}  // namespace
