#pragma once
// The remote interface's TCP server: one step per communication cycle, never blocking. It
// listens, serves one client at a time, reads at most 1024 bytes or writes one reply per step,
// and goes back to listening when the client leaves. A listener that cannot be opened is
// reported and tried again a few seconds later; the cycle goes on in any case.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

#include "remote/remote_reply.h"
#include "remote/request_receiver.h"

class QTcpServer;
class QTcpSocket;

namespace vkc {

class RemoteServer {
 public:
  struct Hooks {
    // Processes one request into the reply.
    std::function<void(const QString& request, RemoteReply& reply)> process;
    // The word that replaces the placeholder: the controller connection as it stands now.
    std::function<QString()> connectionWord;
    // A line for the debug output, and a text for the status line.
    std::function<void(const QString&)> debug;
    std::function<void(const QString&)> status;
  };

  // The server's state, as its `Status` number.
  enum State : int { NotListening = 0, Listening = 1, WaitingForRequest = 2, ReplyReady = 3 };

  static constexpr qint64 kMaxReadPerStep = 1024;
  // A client that lets this much of our replies pile up unread is dropped.
  static constexpr qint64 kMaxUnsentReply = 1024 * 1024;

  RemoteServer(Hooks hooks, int listenRetryMs = 5000);
  ~RemoteServer();
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  // Where to listen; takes effect at the next (re)start of the listener.
  void setEndpoint(const QHostAddress& address, quint16 port);

  void SeSoTCP_Run();

  int state() const { return Status; }
  // Request text received and not yet complete.
  qsizetype buffered() const { return receiver_.buffered(); }
  // The port actually listened on (useful when 0 asked for any free port).
  quint16 listeningPort() const;

 private:
  void startListening();
  void acceptClient();
  void receive();
  void send();
  void dropClient(const QString& why);

  Hooks hooks_;
  int listenRetryMs_;
  QHostAddress address_ = QHostAddress::LocalHost;
  quint16 port_ = 0;
  std::unique_ptr<QTcpServer> SeSoTCP_Listener;
  std::unique_ptr<QTcpSocket> SeSoTCP_Client;
  RequestReceiver receiver_;
  RemoteReply reply_;
  int Status = NotListening;
  QElapsedTimer sinceListenFailed_;
  QString lastListenError_;
};

}  // namespace vkc
