/*
 * Builds the set of SIGINT and SIGTERM in one place, so the mask blocked at startup, the set
 * sigwait waits on and the set the signalfd watches are always the same two signals.
 */
#include "platform/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int WaitForStopSignal() {
  const sigset_t set = StopSignals();
  int signal_number = 0;
  while (sigwait(&set, &signal_number) != 0) {
  }
  return signal_number;
}

StopSignalDescriptor::StopSignalDescriptor() {
  const sigset_t set = StopSignals();
  // A signalfd reports only signals that are blocked, so BlockStopSignals must already have run on
  // every thread.
  fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignalDescriptor::~StopSignalDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

void StopSignalDescriptor::Drain() {
  signalfd_siginfo info;
  // Each read takes one queued signal; the non-blocking descriptor ends the loop with a failed
  // read once none is left.
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
}

}  // namespace platform
