#pragma once
// A virtual serial port made of a pseudo-terminal. Programs open its slave
// through the link <port dir>/<name>; the port watches the pty on the owner's
// event loop (or, without one, on a loop and thread of its own) and queues
// what the program does: opens and closes (inotify events on the slave
// device, through the process's OpenWatch), bytes written (read from the
// master in packet mode) and termios changes (packet-mode status bytes with
// EXTPROC, and a poll of the termios while the port is open in case a program
// clears EXTPROC). When the queue gets its first event it posts `message` to
// the owner, which then calls TakeEvents() on its own thread (the loop's, when
// the loop is the owner's).
//
// Each first open starts a session (numbered from 1), which ends with the last
// close. The master shows POLLHUP from the last close until the next open; a
// program that closes and reopens at once leaves no hang-up to see, so the
// descriptors are also counted from the events: a count that drops to zero
// and is followed by an open is a session's end and the next one's start,
// however close together they came.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/baud_pacer.h"
#include "platform/event_loop.h"
#include "platform/message_target.h"
#include "platform/port_dir.h"
#include "platform/pty_line.h"

namespace platform {

struct PtyEvent {
  enum class Kind : uint8_t { Opened, Closed, DataWritten, LineChanged };
  Kind kind = Kind::Opened;
  uint32_t changed = 0;  // LineChanged: PtyLineChange bits
  PtyLine line;          // LineChanged: the settings after the change
  uint64_t session = 0;  // Opened: the session it starts
};

class PtyPort {
 public:
  // How many bytes the program may have written before the port stops reading
  // from the pty (the program's writes then block, as with flow control).
  static constexpr size_t kReadBufferLimit = 64 * 1024;
  // How often the termios is compared while a program has the port open.
  // Changes arrive as status bytes; the comparison only catches one made
  // while a program had EXTPROC off, so it runs rarely: 255 idle open ports
  // must cost next to nothing.
  static constexpr int kLinePollMs = 200;
  // How long a close that leaves the master without a hang-up waits for the
  // open that would make it a reopen (see HandleOpenClose).
  static constexpr int kReopenGraceMs = 20;
  // How long Write() waits for room when the program is slow to read.
  static constexpr int kWriteWaitMs = 50;

  // `loop` null: the port runs a loop on a thread of its own.
  PtyPort(std::string port_dir, MessageTarget& owner, uint32_t message, EventLoop* loop = nullptr);
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  // Makes the pty and its link <port dir>/<name>. Returns 0 or an errno value
  // (EEXIST: a live port of that name exists; EBUSY: this object has a port).
  int Create(const std::string& name);
  // Removes the link and closes the pty; a program that still has it open sees a hang-up.
  void Delete();
  bool created() const { return master_fd_ >= 0; }
  std::string link_path() const;
  std::string slave_path() const { return slave_path_; }

  // Hands bytes to the program; returns how many the pty took (with strict
  // baud, no more than the line rate allows). Waits up to kWriteWaitMs for
  // the program to make room.
  size_t Write(const uint8_t* data, size_t count);
  // Takes bytes the program wrote; returns how many.
  size_t Read(uint8_t* buffer, size_t count);
  // Bytes the program wrote that wait for Read().
  size_t Buffered();

  // True while a program has the slave open, counting every open and close
  // that happened before the call.
  bool IsOpen() { return OpenSession() != 0; }
  // The session of the program that has the slave open (0: none), counting
  // every open and close that happened before the call.
  uint64_t OpenSession();
  // The latest session, open or ended, as far as the events handled so far
  // tell (no look at the kernel); 0 before the first open.
  uint64_t LatestSession();
  // The program's settings as they are now; a change not yet reported is
  // queued as its event.
  PtyLine Line();
  // While paused the port takes nothing more from the program.
  void PauseReading(bool paused);
  // Drops the bytes the program wrote that wait for Read(), unless a later
  // session than `session` has begun (they are its program's then).
  void DiscardBuffered(uint64_t session);

  // Events are queued only while enabled (off after Create).
  void SetEventsEnabled(bool enabled);
  void SetStrictBaud(bool strict);

  // The queued events, oldest first. Every open and close of the port that
  // happened before the call is among them.
  std::deque<PtyEvent> TakeEvents();

 private:
  int OpenPty();
  void ClosePty();
  // On the loop: what woke it (the owner, or the open watch).
  void OnWake();
  void OnMaster(uint32_t events);
  void OnLineTimer();
  void OnClosingTimer();
  template <typename Work>
  void HandleLocked(Work&& work);
  // The loop waits differently while the port is open or its buffer full; a
  // change of that, seen on the owner's thread, must reach it.
  void WakeWatcher();
  // On the loop: watches the master and runs the termios check as the state asks.
  void UpdateWatches();
  // The rest run with mutex_ held.
  void HandleOpenClose();
  bool HungUp();
  void CheckHangup();
  // A close that awaits its decision is taken as the last once the master
  // hangs up, and as not the last after kReopenGraceMs.
  void ResolveClosing();
  void DiscardSlaveInput();
  // Brings open_ up to date with every open and close that already happened.
  void SyncOpenState();
  void ReadMaster();
  void CheckLine();
  void OnFirstOpen();
  // `read_rest`: what the master holds is the closing program's (no other
  // program has opened the port since) and is taken first.
  void OnLastClose(bool read_rest);
  void Queue(const PtyEvent& event);
  void QueueDataEvent();
  // Under mutex_: true when the owner must be told that events wait.
  bool TakePostDue();

  const std::string port_dir_;
  MessageTarget& owner_;
  const uint32_t message_;

  int master_fd_ = -1;
  int wake_fd_ = -1;  // eventfd: the owner or the open watch wakes the watcher
  int watch_key_ = 0;  // in OpenWatch::Shared()
  std::string slave_path_;
  std::unique_ptr<PortLink> link_;
  EventLoop* loop_;
  std::unique_ptr<EventLoop> own_loop_;
  std::thread thread_;  // runs own_loop_
  uint32_t master_events_ = 0;  // as watched on the loop
  bool master_watched_ = false;
  uint64_t line_timer_ = 0;     // 0: the termios check is not due
  uint64_t closing_timer_ = 0;  // while a close awaits its decision

  std::mutex mutex_;
  std::deque<PtyEvent> events_;
  bool enabled_ = false;
  bool data_event_queued_ = false;
  bool posted_ = false;  // the owner has a message it has not answered yet
  bool open_ = false;  // a program has the slave open
  uint64_t session_ = 0;  // the latest session; current while open_
  bool wrote_since_discard_ = false;  // the slave's input may hold bytes
  size_t opens_ = 0;      // open descriptors of the slave, as the events count them
  // The count dropped to zero without a hang-up: a reopen or a descriptor
  // whose open was merged with another's. The master is not read meanwhile.
  bool closing_ = false;
  std::chrono::steady_clock::time_point closing_since_;
  PtyLine line_;
  std::vector<uint8_t> buffer_;
  size_t buffer_start_ = 0;
  bool strict_ = false;
  bool paused_ = false;
  BaudPacer pacer_;
};

}  // namespace platform
