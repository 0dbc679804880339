#include "app/stop_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

namespace app {

StopSignalQuitter::StopSignalQuitter() {
  if (signals_.fd() < 0) return;
  notifier_ = new QSocketNotifier(signals_.fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    signals_.Drain();
    QCoreApplication::quit();
  });
}

// The notifier goes before the descriptor it watches.
StopSignalQuitter::~StopSignalQuitter() { delete notifier_; }

}  // namespace app
