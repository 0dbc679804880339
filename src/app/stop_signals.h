#pragma once
// SIGINT and SIGTERM end the GUI through its event loop, so that the exit
// steps run and every virtual port and its link is removed, as when the user
// chooses Exit.

#include <QObject>

class QSocketNotifier;

namespace app {

// Blocks SIGINT and SIGTERM for the calling thread and every thread it starts
// from now on. Call first thing in main's thread, before any thread exists.
void BlockStopSignals();

// Quits the running application's event loop when a blocked stop signal arrives.
class StopSignalQuitter : public QObject {
 public:
  StopSignalQuitter();
  ~StopSignalQuitter() override;

 private:
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace app
