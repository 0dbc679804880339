#pragma once
// SIGINT and SIGTERM end the GUI through its event loop, so that the exit
// steps run and every virtual port and its link is removed, as when the user
// chooses Exit. The signals must be blocked first (platform::BlockStopSignals).

#include <QObject>

#include "platform/stop_signals.h"

class QSocketNotifier;

namespace app {

// Quits the running application's event loop when a blocked stop signal arrives.
class StopSignalQuitter : public QObject {
 public:
  StopSignalQuitter();
  ~StopSignalQuitter() override;

 private:
  platform::StopSignalDescriptor signals_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace app
