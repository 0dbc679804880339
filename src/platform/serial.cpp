#include "platform/serial.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/baud_rate.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

tcflag_t SizeFlag(uint8_t data_bits) {
  switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

tcflag_t ParityFlags(Parity parity) {
  switch (parity) {
    case Parity::Odd: return PARENB | PARODD;
    case Parity::Even: return PARENB;
    case Parity::Mark: return PARENB | PARODD | CMSPAR;
    case Parity::Space: return PARENB | CMSPAR;
    case Parity::None: break;
  }
  return 0;
}

// The classic speed constants, so that a standard rate goes in the same
// tcsetattr as the rest of the settings: the far end sees one change.
speed_t SpeedConstant(uint32_t baud) {
  struct Rate {
    uint32_t baud;
    speed_t constant;
  };
  static constexpr Rate kRates[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},
      {150, B150},       {200, B200},       {300, B300},       {600, B600},
      {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000},
  };
  for (const Rate& rate : kRates)
    if (rate.baud == baud) return rate.constant;
  return B0;
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until fd is ready for `events` or the deadline passes: what poll
// reported, 0 on time-out.
short WaitEvents(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, RemainingMs(deadline));
    if (r > 0) return p.revents;
    if (r == 0 || errno != EINTR) return 0;
  }
}

// Waits until fd is ready for `events` or the deadline passes.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
  return (WaitEvents(fd, events, deadline) & (events | POLLERR | POLLHUP)) != 0;
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, int* error) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return nullptr;
  }
  return std::unique_ptr<SerialPort>(new SerialPort(fd));
}

SerialPort::~SerialPort() { close(fd_); }

int SerialPort::Apply(const SerialSettings& settings) {
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return errno;
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD | SizeFlag(settings.data_bits) | ParityFlags(settings.parity);
  if (settings.stop_bits == 2) tio.c_cflag |= CSTOPB;
  if (settings.rts_cts) tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (settings.xon_xoff) tio.c_iflag |= IXON | IXOFF;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  const speed_t speed = SpeedConstant(settings.baud);
  if (speed != B0) cfsetspeed(&tio, speed);
  // A pty forces 8 data bits and no parity, and refuses (EINVAL) a request that
  // changes nothing else; the baud rate must still be set then.
  const int apply_error = tcsetattr(fd_, TCSANOW, &tio) == 0 ? 0 : errno;
  if (speed == B0 || apply_error != 0) {
    if (int error = SetBaudRate(fd_, settings.baud)) return error;
  }
  return apply_error;
}

size_t SerialPort::Write(const uint8_t* data, size_t count, uint32_t timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd_, data + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN || !WaitReady(fd_, POLLOUT, deadline)) break;
  }
  return done;
}

long SerialPort::Read(uint8_t* buffer, size_t count, uint32_t total_ms, uint32_t interval_ms) {
  const auto total_deadline = Clock::now() + std::chrono::milliseconds(total_ms);
  auto deadline = total_deadline;
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(fd_, buffer + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      // After a byte, the wait is for the next one within the interval, and
      // never beyond the total limit.
      deadline = std::min(total_deadline, Clock::now() + std::chrono::milliseconds(interval_ms));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return -1;
    // Nothing there (a raw-mode read returns 0 at once): wait for more.
    const short events = WaitEvents(fd_, POLLIN, deadline);
    if (events == 0) break;  // time-out: a short read
    if (events & (POLLHUP | POLLERR)) {  // hung up with nothing left to read
      errno = EIO;
      return -1;
    }
  }
  return static_cast<long>(done);
}

int SerialPort::SendBreak(uint32_t ms) {
  if (ioctl(fd_, TIOCSBRK) != 0) return errno;
  usleep(ms * 1000u);
  if (ioctl(fd_, TIOCCBRK) != 0) return errno;
  return 0;
}

void SerialPort::Purge() { tcflush(fd_, TCIOFLUSH); }

int SerialPort::ClaimExclusive() { return ioctl(fd_, TIOCEXCL) == 0 ? 0 : errno; }

LineCounters SerialPort::ReceivedLineEvents() const {
  serial_icounter_struct counters{};
  if (ioctl(fd_, TIOCGICOUNT, &counters) != 0) return {};
  return {counters.brk, static_cast<long>(counters.frame) + counters.parity + counters.overrun + counters.buf_overrun};
}

int SerialPort::SetDtr(bool on) {
  int bits = TIOCM_DTR;
  return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
}

}  // namespace platform
