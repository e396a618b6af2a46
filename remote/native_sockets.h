#pragma once
// The remote interface's sockets as the system has them, without a buffer of our own on the
// receiving side: a connection that is not accepted yet stays in the system's listen queue, and
// what a client sends waits in the system's receive buffer, whose size is set on the listener
// (accepted connections inherit it). So no client can make the tool hold more than it reads.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <optional>

namespace vkc {

// One end of a TCP connection.
struct SocketAddress {
  QHostAddress address;
  quint16 port = 0;
};

class TcpConnection;

class TcpListener {
 public:
  // The system receive buffer of every connection, asked for on the listener before it listens.
  static constexpr int kReceiveBufferBytes = 32 * 1024;
  // Connections that may wait in the listen queue, not accepted.
  static constexpr int kListenQueue = 8;

  TcpListener() = default;
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Nothing on success, else the system's reason.
  std::optional<QString> listen(const QHostAddress& address, quint16 port);
  bool isListening() const { return fd_ >= 0; }
  // The system's descriptor, for a notification when a connection waits; -1 when not listening.
  int descriptor() const { return fd_; }
  SocketAddress localAddress() const;
  // A connection waits in the listen queue (a test that takes nothing from it).
  bool hasPendingConnection() const;
  // The next waiting connection, non-blocking; nothing when none waits.
  std::optional<TcpConnection> accept();

 private:
  int fd_ = -1;
};

class TcpConnection {
 public:
  explicit TcpConnection(int fd);
  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;
  ~TcpConnection();

  SocketAddress localAddress() const;
  SocketAddress peerAddress() const;
  // The system's descriptor, for a notification when bytes arrive; -1 after `abort`.
  int descriptor() const { return fd_; }

  enum class Health { Open, Closed, Failed };
  // Failed: reset or broken, whatever may still be buffered; Closed: the client ended its side
  // and everything it sent has been read.
  Health health() const;
  // At most `maxBytes` of what has arrived, without waiting (empty when nothing has).
  QByteArray read(qsizetype maxBytes);
  // Queues `bytes` behind the replies not yet sent and sends what the system takes now.
  void write(const QByteArray& bytes);
  // Sends more of the queued replies, without waiting; false when the connection broke.
  bool flush();
  qsizetype unsentBytes() const { return unsent_.size(); }
  // Ends the connection at once, with a reset, whatever is queued either way.
  void abort();

 private:
  int fd_ = -1;
  QByteArray unsent_;
  bool broken_ = false;
};

}  // namespace vkc
