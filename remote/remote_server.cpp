#include "remote/remote_server.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace vkc {

RemoteServer::RemoteServer(Hooks hooks, int listenRetryMs) : hooks_(std::move(hooks)), listenRetryMs_(listenRetryMs) {}

RemoteServer::~RemoteServer() = default;

void RemoteServer::setEndpoint(const QHostAddress& address, quint16 port) {
  address_ = address;
  port_ = port;
}

quint16 RemoteServer::listeningPort() const {
  return SeSoTCP_Listener && SeSoTCP_Listener->isListening() ? SeSoTCP_Listener->serverPort() : 0;
}

void RemoteServer::SeSoTCP_Run() {
  switch (Status) {
    case NotListening: startListening(); break;
    case Listening: acceptClient(); break;
    case WaitingForRequest: receive(); break;
    case ReplyReady: send(); break;
  }
}

void RemoteServer::startListening() {
  if (sinceListenFailed_.isValid() && sinceListenFailed_.elapsed() < listenRetryMs_) return;
  auto listener = std::make_unique<QTcpServer>();
  if (!listener->listen(address_, port_)) {
    const QString error = QStringLiteral("Remote interface: cannot listen on %1 port %2: %3; trying again")
                              .arg(address_.toString())
                              .arg(port_)
                              .arg(listener->errorString());
    // The status line shares its place with the connection's texts, so it is said again at
    // every retry; the debug output once per reason.
    hooks_.status(error);
    if (error != lastListenError_) hooks_.debug(error);
    lastListenError_ = error;
    sinceListenFailed_.start();
    return;
  }
  lastListenError_.clear();
  sinceListenFailed_.invalidate();
  SeSoTCP_Listener = std::move(listener);
  hooks_.debug(QStringLiteral("Remote interface listening on %1 port %2")
                   .arg(SeSoTCP_Listener->serverAddress().toString())
                   .arg(SeSoTCP_Listener->serverPort()));
  Status = Listening;
}

void RemoteServer::acceptClient() {
  // A zero wait polls, so this works inside and outside a running event loop.
  if (!SeSoTCP_Listener->hasPendingConnections() && !SeSoTCP_Listener->waitForNewConnection(0)) return;
  SeSoTCP_Client.reset(SeSoTCP_Listener->nextPendingConnection());
  if (!SeSoTCP_Client) return;
  SeSoTCP_Client->setParent(nullptr);
  // Qt reads no more from the system than this, so a flood stays in the peer's send buffer.
  SeSoTCP_Client->setReadBufferSize(RequestReceiver::kMaxBuffered);
  receiver_.clear();
  hooks_.debug(QStringLiteral("Remote client connected from %1").arg(SeSoTCP_Client->peerAddress().toString()));
  Status = WaitingForRequest;
}

void RemoteServer::receive() {
  reply_.reset();
  if (SeSoTCP_Client->bytesAvailable() == 0) SeSoTCP_Client->waitForReadyRead(0);
  if (SeSoTCP_Client->bytesAvailable() == 0) {
    if (SeSoTCP_Client->state() != QAbstractSocket::ConnectedState) dropClient(QStringLiteral("closed the connection"));
    return;
  }
  const RequestReceiver::Result result = receiver_.receive(SeSoTCP_Client->read(kMaxReadPerStep));
  if (result.droppedLines > 0) {
    hooks_.debug(QStringLiteral("Remote interface: %1 line(s) without \">\" discarded").arg(result.droppedLines));
  }
  if (result.droppedOverlong) {
    hooks_.debug(QStringLiteral("Remote interface: more than %1 characters without a line end discarded")
                     .arg(RequestReceiver::kMaxBuffered));
  }
  if (!result.request) return;
  hooks_.process(*result.request, reply_);
  Status = ReplyReady;
}

void RemoteServer::send() {
  if (SeSoTCP_Client->state() != QAbstractSocket::ConnectedState) {
    dropClient(QStringLiteral("closed the connection before its reply"));
    return;
  }
  SeSoTCP_Client->write(reply_.finish(hooks_.connectionWord()));
  SeSoTCP_Client->flush();
  if (SeSoTCP_Client->bytesToWrite() > kMaxUnsentReply) {
    dropClient(QStringLiteral("does not read its replies"));
    return;
  }
  Status = WaitingForRequest;
}

void RemoteServer::dropClient(const QString& why) {
  hooks_.debug(QStringLiteral("Remote client %1; waiting for the next one").arg(why));
  SeSoTCP_Client->abort();
  SeSoTCP_Client.reset();
  receiver_.clear();
  Status = Listening;
}

}  // namespace vkc
