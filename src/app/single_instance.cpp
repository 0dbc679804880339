/*
 * Implements the single-instance handshake over a per-user local socket. A starting process uses
 * Ask to send one line and read one reply. The running process's InstanceServer answers every line
 * arriving on each connection. The constructor reclaims a name left behind by a dead process: it
 * probes first and removes the name only when nobody answers.
 */
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include "frame/frame_messages.h"
#include "frame/main_frame.h"
#include "platform/process.h"

namespace app {
namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 3000;
constexpr char kActivateRequest[] = "activate";
constexpr char kActivateReply[] = "ok";

// Sends one request line and returns the reply line ("" on any failure).
QByteArray Ask(const QString& title, const QByteArray& request) {
  QLocalSocket socket;
  socket.connectToServer(InstanceServerName(title));
  if (!socket.waitForConnected(kConnectTimeoutMs)) return {};
  socket.write(request + '\n');
  if (!socket.waitForBytesWritten(kReplyTimeoutMs)) return {};
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(kReplyTimeoutMs)) return {};
  return socket.readLine().trimmed();
}

}  // namespace

QString InstanceServerName(const QString& title) {
  // Uses the first 16 hex digits of the SHA-1 of the UTF-8 title, so the name is short and
  // contains none of the title's own characters.
  QByteArray digest = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  return QStringLiteral("corvane-%1-%2").arg(platform::CurrentUserId()).arg(QString::fromLatin1(digest));
}

bool ProbeRunningInstance(const QString& title) {
  // The probe is the message number with zero wParam and lParam. It succeeds only when the decimal
  // reply equals kInstanceProbeAnswer.
  QByteArray request = QByteArray::number(frame::kMsgInstanceProbe) + " 0 0";
  return Ask(title, request) == QByteArray::number(static_cast<qlonglong>(frame::kInstanceProbeAnswer));
}

bool ActivateRunningInstance(const QString& title) { return Ask(title, kActivateRequest) == kActivateReply; }

InstanceServer::InstanceServer(const QString& title, CMainFrame* frame)
    : QObject(frame), server_(new QLocalServer(this)), frame_(frame) {
  // UserAccessOption limits the socket to the current user.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = InstanceServerName(title);
  // Removal happens only when listening failed with AddressInUse and no instance answered the
  // probe. A live answer, or any other error, leaves the server not listening, which listening()
  // reports.
  if (!server_->listen(name) && server_->serverError() == QAbstractSocket::AddressInUseError &&
      !ProbeRunningInstance(title)) {
    // A socket left behind by an instance that died: nobody answers on it.
    QLocalServer::removeServer(name);
    server_->listen(name);
  }
  connect(server_, &QLocalServer::newConnection, this, &InstanceServer::Serve);
}

bool InstanceServer::listening() const { return server_->isListening(); }

void InstanceServer::Serve() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Each connection deletes itself once the peer disconnects.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().trimmed();
        if (line == kActivateRequest) {
          socket->write(QByteArray(kActivateReply) + '\n');
          frame_->Activate();
          continue;
        }
        const QList<QByteArray> parts = line.split(' ');
        // A line that is neither "activate" nor three space-separated fields ends the connection,
        // and any lines still buffered are dropped.
        if (parts.size() != 3) {
          socket->disconnectFromServer();
          return;
        }
        // Only the probe crosses the process boundary: other messages carry
        // pointers that mean nothing here.
        const uint32_t message = parts[0].toUInt();
        // Any message other than the probe is answered with 0 rather than being handled.
        intptr_t result = message == frame::kMsgInstanceProbe ? frame_->HandleMessage(message, 0, 0) : 0;
        socket->write(QByteArray::number(static_cast<qlonglong>(result)) + '\n');
      }
    });
  }
}

}  // namespace app
