#include "platform/pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/open_watch.h"

namespace platform {
namespace {

constexpr mode_t kSlaveMode = 0600;
constexpr size_t kReadChunk = 4096;

// A raw line, as a serial port is before a program configures it, with EXTPROC
// so that the master hears of every termios change. fd may be the master.
int MakeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return errno;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_lflag |= EXTPROC;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno;
  return 0;
}

void SetExtproc(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  tio.c_lflag |= EXTPROC;
  tcsetattr(fd, TCSANOW, &tio);
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

PtyPort::PtyPort(std::string port_dir, MessageTarget& owner, uint32_t message, EventLoop* loop)
    : port_dir_(std::move(port_dir)), owner_(owner), message_(message), loop_(loop) {}

PtyPort::~PtyPort() { Delete(); }

std::string PtyPort::link_path() const { return link_ ? link_->path() : std::string(); }

int PtyPort::Create(const std::string& name) {
  if (created()) return EBUSY;
  if (int error = OpenPty()) {
    ClosePty();
    return error;
  }
  int error = 0;
  link_ = PortLink::Make(port_dir_, name, slave_path_, &error);
  if (!link_) {
    ClosePty();
    return error;
  }
  if (!loop_) {
    own_loop_ = std::make_unique<EventLoop>();
    loop_ = own_loop_.get();
  }
  loop_->Watch(wake_fd_, kEventIn, [this](uint32_t) { OnWake(); });
  if (own_loop_) thread_ = std::thread([this] { own_loop_->Run(); });
  return 0;
}

int PtyPort::OpenPty() {
  master_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_fd_ < 0 || grantpt(master_fd_) != 0 || unlockpt(master_fd_) != 0) return errno;
  char name[PATH_MAX];
  if (int error = ptsname_r(master_fd_, name, sizeof name)) return error;
  slave_path_ = name;
  if (chmod(name, kSlaveMode) != 0) return errno;
  // Termios requests on the master act on the slave's settings.
  if (int error = MakeRaw(master_fd_)) return error;
  int on = 1;
  if (ioctl(master_fd_, TIOCPKT, &on) != 0) return errno;
  // Setting up left status bytes on the master; they describe no program's change.
  std::array<uint8_t, kReadChunk> scratch;
  while (read(master_fd_, scratch.data(), scratch.size()) > 0) {
  }
  if (int error = ReadPtyLine(master_fd_, &line_)) return error;
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) return errno;
  watch_key_ = OpenWatch::Shared().Add(slave_path_, wake_fd_);
  if (watch_key_ < 0) return -watch_key_;
  return 0;
}

void PtyPort::ClosePty() {
  if (watch_key_ > 0) OpenWatch::Shared().Remove(watch_key_);
  watch_key_ = 0;
  CloseFd(master_fd_);
  CloseFd(wake_fd_);
  slave_path_.clear();
}

void PtyPort::WakeWatcher() {
  uint64_t one = 1;
  if (write(wake_fd_, &one, sizeof one) < 0) {
    // Fails only when the counter is saturated: the watcher is awake anyway.
  }
}

void PtyPort::Delete() {
  if (!created()) return;
  if (own_loop_) {
    own_loop_->Stop();
    thread_.join();
  }
  loop_->Unwatch(wake_fd_);
  if (master_watched_) loop_->Unwatch(master_fd_);
  master_watched_ = false;
  master_events_ = 0;
  if (line_timer_) loop_->Cancel(line_timer_);
  line_timer_ = 0;
  if (closing_timer_) loop_->Cancel(closing_timer_);
  closing_timer_ = 0;
  if (own_loop_) {
    own_loop_.reset();
    loop_ = nullptr;
  }
  link_.reset();
  ClosePty();
  std::lock_guard lock(mutex_);
  events_.clear();
  buffer_.clear();
  buffer_start_ = 0;
  open_ = false;
  wrote_since_discard_ = false;
  closing_ = false;
  opens_ = 0;
  data_event_queued_ = false;
  posted_ = false;
}

// The loop's handlers do their work under the lock, then set the watches the
// new state wants and tell the owner of new events (outside the lock, since
// the owner takes it to read them).
template <typename Work>
void PtyPort::HandleLocked(Work&& work) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    work();
    post = TakePostDue();
  }
  UpdateWatches();
  if (post) owner_.Post(message_);
}

void PtyPort::OnWake() {
  uint64_t count = 0;
  if (read(wake_fd_, &count, sizeof count) < 0) {
    // Nothing to drain: an earlier round took it.
  }
  HandleLocked([this] {
    HandleOpenClose();
    // Reading may have resumed (the device's start character): what the
    // program wrote meanwhile is announced at once.
    if (open_ && !paused_ && buffer_.size() > buffer_start_) QueueDataEvent();
  });
}

void PtyPort::OnMaster(uint32_t events) {
  HandleLocked([this, events] {
    // The opens and closes come first: bytes a program wrote after a close
    // and reopen are the new session's.
    HandleOpenClose();
    if ((events & kEventIn) && open_ && !closing_) ReadMaster();
    if (events & (kEventHangup | kEventError)) CheckHangup();
  });
}

void PtyPort::OnLineTimer() {
  line_timer_ = 0;
  HandleLocked([this] {
    if (!open_) return;
    CheckLine();
    // Bytes the owner left unread (it was not ready) are announced again,
    // so a program blocked on a full buffer is not stuck for ever.
    if (buffer_.size() > buffer_start_) QueueDataEvent();
  });
}

void PtyPort::OnClosingTimer() {
  closing_timer_ = 0;
  HandleLocked([this] { SyncOpenState(); });
}

// While nobody has the slave open the master shows a hang-up for ever: it is
// only watched while a program has the port open, and read while there is
// room for what the program writes.
void PtyPort::UpdateWatches() {
  bool open = false;
  bool want_data = false;
  bool closing = false;
  {
    std::lock_guard lock(mutex_);
    open = open_;
    closing = closing_;
    want_data = !paused_ && !closing_ && buffer_.size() - buffer_start_ < kReadBufferLimit;
  }
  const uint32_t events = want_data ? kEventIn : 0;
  if (open && !master_watched_) {
    master_watched_ = loop_->Watch(master_fd_, events, [this](uint32_t seen) { OnMaster(seen); });
    master_events_ = events;
  } else if (!open && master_watched_) {
    loop_->Unwatch(master_fd_);
    master_watched_ = false;
  } else if (open && events != master_events_) {
    loop_->Modify(master_fd_, events);
    master_events_ = events;
  }
  if (open && line_timer_ == 0) {
    line_timer_ = loop_->After(std::chrono::milliseconds(kLinePollMs), [this] { OnLineTimer(); });
  } else if (!open && line_timer_ != 0) {
    loop_->Cancel(line_timer_);
    line_timer_ = 0;
  }
  if (closing && closing_timer_ == 0) {
    closing_timer_ = loop_->After(std::chrono::milliseconds(kReopenGraceMs), [this] { OnClosingTimer(); });
  } else if (!closing && closing_timer_ != 0) {
    loop_->Cancel(closing_timer_);
    closing_timer_ = 0;
  }
}

// The events in the order they happened, with the descriptors counted. The
// kernel merges an event into the one before it when both are the same and
// the first is unread, so the count can be short (two opens seen as one): a
// close that brings it to zero is the last when an open follows it, or
// nothing follows and the master shows the hang-up; when another close
// follows, a descriptor was still open. When nothing follows and the master
// shows no hang-up, either a program is reopening the port (the kernel
// queues the open's event a moment after the hang-up ends) or a descriptor
// is still open: the decision waits for the next event, at most
// kReopenGraceMs. (Two closes seen as one leave the count high; the hang-up,
// watched on the master, ends the session then.)
void PtyPort::HandleOpenClose() {
  const std::vector<OpenWatch::Event> seen = OpenWatch::Shared().Take(watch_key_);
  for (auto it = seen.begin(); it != seen.end(); ++it) {
    if (*it == OpenWatch::Event::kOpened) {
      // Reopened: what the master holds may be the next program's.
      if (closing_) OnLastClose(false);
      if (!open_) OnFirstOpen();
      ++opens_;
      continue;
    }
    if (!open_) continue;
    closing_ = false;
    if (opens_ > 0) --opens_;
    if (opens_ > 0) continue;
    const auto next = it + 1;
    if (next != seen.end() && *next == OpenWatch::Event::kOpened) {
      OnLastClose(false);
    } else if (next != seen.end()) {
      opens_ = 1;
    } else if (HungUp()) {
      OnLastClose(true);
    } else {
      closing_ = true;
      closing_since_ = std::chrono::steady_clock::now();
    }
  }
}

void PtyPort::ResolveClosing() {
  if (!closing_) return;
  if (HungUp()) {
    OnLastClose(true);
  } else if (std::chrono::steady_clock::now() - closing_since_ >= std::chrono::milliseconds(kReopenGraceMs)) {
    closing_ = false;
    opens_ = 1;
  }
}

// Empties the slave's input queue. Only the slave side can flush it, so a
// descriptor of the slave is taken for the moment; its open and close are
// not a program's.
void PtyPort::DiscardSlaveInput() {
  OpenWatch::Shared().Unseen(watch_key_, [this] {
    int fd = ioctl(master_fd_, TIOCGPTPEER, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      tcflush(fd, TCIFLUSH);
      close(fd);
    }
  });
}

// The master shows POLLHUP from the last close of the slave until the next open.
bool PtyPort::HungUp() {
  pollfd p{master_fd_, 0, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
}

void PtyPort::CheckHangup() {
  if (open_ && HungUp()) OnLastClose(true);
}

// Also takes what the program wrote so far: should it close and another
// program open at once, what the master then holds could be either's.
void PtyPort::SyncOpenState() {
  if (!created()) return;
  HandleOpenClose();
  CheckHangup();
  ResolveClosing();
  if (open_ && !closing_) ReadMaster();
}

void PtyPort::OnFirstOpen() {
  // Whatever was written for an earlier program, or left unread by it, is not
  // this program's business. (The master is not read here: what it holds may
  // come from the new program.)
  open_ = true;
  closing_ = false;
  ++session_;
  WakeWatcher();  // the owner's thread may be the one that saw the open
  // Only bytes the port wrote can wait there. The discard takes a descriptor
  // of the slave whose open the kernel may merge with a program's open seen
  // at the same moment, so it is done only when there can be something to
  // discard.
  if (wrote_since_discard_) DiscardSlaveInput();
  wrote_since_discard_ = false;
  buffer_.clear();
  buffer_start_ = 0;
  paused_ = false;
  pacer_.Reset();
  Queue({PtyEvent::Kind::Opened, 0, {}, session_});
  // Bytes this program writes are announced after its open, not only by an
  // announcement the earlier session left queued.
  data_event_queued_ = false;
  CheckLine();
}

void PtyPort::OnLastClose(bool read_rest) {
  // What the program wrote before closing is reported before the close.
  if (read_rest) {
    ReadMaster();
    CheckLine();
  }
  open_ = false;
  closing_ = false;
  opens_ = 0;
  WakeWatcher();
  Queue({PtyEvent::Kind::Closed, 0, {}});
}

void PtyPort::ReadMaster() {
  std::array<uint8_t, kReadChunk + 1> packet;
  bool got_data = false;
  bool status_seen = false;
  while (!paused_ && buffer_.size() - buffer_start_ < kReadBufferLimit) {
    ssize_t n = read(master_fd_, packet.data(), packet.size());
    if (n <= 0) break;
    if (packet[0] == TIOCPKT_DATA) {
      buffer_.insert(buffer_.end(), packet.begin() + 1, packet.begin() + n);
      got_data = got_data || n > 1;
    } else {
      status_seen = true;
    }
  }
  if (got_data) QueueDataEvent();
  if (status_seen) CheckLine();
}

void PtyPort::CheckLine() {
  PtyLine now;
  if (ReadPtyLine(master_fd_, &now) != 0) return;
  if (!now.extproc) {
    // The program cleared EXTPROC; without it the pty stops telling us of changes.
    SetExtproc(master_fd_);
    now.extproc = true;
  }
  uint32_t changed = ChangedGroups(line_, now);
  line_ = now;
  if (changed) Queue({PtyEvent::Kind::LineChanged, changed, now});
}

void PtyPort::Queue(const PtyEvent& event) {
  if (enabled_) events_.push_back(event);
}

void PtyPort::QueueDataEvent() {
  if (data_event_queued_ || !enabled_) return;
  data_event_queued_ = true;
  events_.push_back({PtyEvent::Kind::DataWritten, 0, {}});
}

bool PtyPort::TakePostDue() {
  if (events_.empty() || posted_) return false;
  posted_ = true;
  return true;
}

std::deque<PtyEvent> PtyPort::TakeEvents() {
  std::lock_guard lock(mutex_);
  SyncOpenState();
  std::deque<PtyEvent> taken;
  taken.swap(events_);
  data_event_queued_ = false;
  posted_ = false;
  return taken;
}

size_t PtyPort::Write(const uint8_t* data, size_t count) {
  if (!created() || count == 0) return 0;
  bool paced = false;
  size_t allowed = count;
  {
    std::lock_guard lock(mutex_);
    paced = strict_ && line_.baud > 0;
    if (paced) allowed = pacer_.Take(count, line_.baud, BaudPacer::Clock::now());
    wrote_since_discard_ = wrote_since_discard_ || allowed > 0;
  }
  if (allowed == 0) return 0;
  // The pty holds only a few kilobytes for the program. When it is full, wait a
  // little for the program to read rather than report a short write at once:
  // a caller pauses long after a short write. The watcher does not need the
  // lock for that while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteWaitMs);
  size_t written = 0;
  while (written < allowed) {
    ssize_t n = write(master_fd_, data + written, allowed - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{master_fd_, POLLOUT, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    if (!(p.revents & POLLOUT)) break;
  }
  if (paced) {
    std::lock_guard lock(mutex_);
    pacer_.Refund(allowed - written);
  }
  return written;
}

size_t PtyPort::Read(uint8_t* buffer, size_t count) {
  std::lock_guard lock(mutex_);
  const bool was_full = buffer_.size() - buffer_start_ >= kReadBufferLimit;
  size_t n = std::min(count, buffer_.size() - buffer_start_);
  if (n == 0) return 0;
  std::memcpy(buffer, buffer_.data() + buffer_start_, n);
  buffer_start_ += n;
  if (buffer_start_ == buffer_.size()) {
    buffer_.clear();
    buffer_start_ = 0;
  }
  if (buffer_start_ >= kReadBufferLimit) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(buffer_start_));
    buffer_start_ = 0;
  }
  // The watcher stops reading the pty while the buffer is full; let it look again.
  if (was_full) WakeWatcher();
  return n;
}

uint64_t PtyPort::OpenSession() {
  uint64_t session = 0;
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    SyncOpenState();
    session = open_ ? session_ : 0;
    post = TakePostDue();
  }
  if (post) owner_.Post(message_);
  return session;
}

uint64_t PtyPort::LatestSession() {
  std::lock_guard lock(mutex_);
  return session_;
}

// Read afresh: the status byte that announces a change may still wait on the
// master while the caller acts on the settings (a stop character from the
// device must be seen with the program's flow control as it is now).
PtyLine PtyPort::Line() {
  bool post = false;
  PtyLine line;
  {
    std::lock_guard lock(mutex_);
    if (created()) CheckLine();
    post = TakePostDue();
    line = line_;
  }
  if (post) owner_.Post(message_);
  return line;
}

void PtyPort::PauseReading(bool paused) {
  {
    std::lock_guard lock(mutex_);
    if (paused_ == paused) return;
    paused_ = paused;
  }
  if (!paused && created()) WakeWatcher();
}

void PtyPort::DiscardBuffered(uint64_t session) {
  std::lock_guard lock(mutex_);
  if (session_ != session) return;
  buffer_.clear();
  buffer_start_ = 0;
}

size_t PtyPort::Buffered() {
  std::lock_guard lock(mutex_);
  return buffer_.size() - buffer_start_;
}

void PtyPort::SetEventsEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}

void PtyPort::SetStrictBaud(bool strict) {
  std::lock_guard lock(mutex_);
  strict_ = strict;
  pacer_.Reset();
}

}  // namespace platform
