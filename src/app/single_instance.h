#pragma once
// One running instance per user and window title. The running instance's main
// window listens on a local socket named after the title; a starting instance
// connects, sends the probe message 0x8013 and counts the other as running only
// when it answers 123456789, then asks it to come to the front.
//
// Wire format, one line each way: "<message> <wParam> <lParam>\n" answered by
// "<result>\n"; "activate\n" answered by "ok\n".

#include <QObject>
#include <QString>

class CMainFrame;
class QLocalServer;

namespace app {

// The socket name for a title: per user, independent of the title's characters.
QString InstanceServerName(const QString& title);

// True when an instance with this title runs and answers the probe.
bool ProbeRunningInstance(const QString& title);
// Asks the running instance to show its window normally and bring it to the front.
bool ActivateRunningInstance(const QString& title);

// Serves the probe and activation requests for `frame`.
class InstanceServer : public QObject {
  Q_OBJECT
 public:
  InstanceServer(const QString& title, CMainFrame* frame);
  // False when another live instance already serves this title (a "/new" start).
  bool listening() const;

 private:
  void Serve();
  QLocalServer* server_;
  CMainFrame* frame_;
};

}  // namespace app
