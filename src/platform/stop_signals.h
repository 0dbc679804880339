#pragma once
// SIGINT and SIGTERM, the signals that ask the program to stop. They are
// blocked, and then taken as ordinary events (a wait, or a descriptor that
// becomes readable), so that the program ends through its exit steps and
// removes its ports instead of dying with them in place.

namespace platform {

// Blocks SIGINT and SIGTERM for the calling thread and every thread it starts
// from now on. Call in main's thread before any other thread exists.
void BlockStopSignals();

// Waits until a blocked stop signal arrives; returns its number.
int WaitForStopSignal();

// A descriptor that becomes readable when a blocked stop signal arrives, for
// an event loop that waits on descriptors.
class StopSignalDescriptor {
 public:
  StopSignalDescriptor();
  ~StopSignalDescriptor();
  StopSignalDescriptor(const StopSignalDescriptor&) = delete;
  StopSignalDescriptor& operator=(const StopSignalDescriptor&) = delete;

  // -1 when the descriptor could not be made.
  int fd() const { return fd_; }
  // Takes the signals that arrived, so that the descriptor is quiet again.
  void Drain();

 private:
  int fd_ = -1;
};

}  // namespace platform
