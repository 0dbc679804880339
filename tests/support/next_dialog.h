#pragma once
// Acts on a modal dialog from a test that opens it: the dialog's exec() blocks
// the test, so the action is armed first and runs from the event loop as soon
// as the dialog shows.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace test_support {

// Runs `act` on the next modal dialog as soon as it shows.
inline void OnNextDialog(std::function<void(QDialog*)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(dialog);
    }
  });
  timer->start(5);
}

}  // namespace test_support
