#include "remote/remote_server.h"

#include <unistd.h>

#include <utility>

#include "link/scoped_flag.h"
#include "remote/peer_owner.h"

namespace vkc {
namespace {

// Why a client may not drive the tool, judged by who owns its end of the connection, asked anew
// before every request: only a live connection's owner is true (a socket its program closed is
// listed as root's), and a client that sent its request and closed before reading the reply
// gets nothing. A client on another machine is the listen address's and the firewall's business.
std::optional<QString> refusalOf(const TcpConnection& client) {
  const SocketAddress peer = client.peerAddress();
  const SocketAddress local = client.localAddress();
  const PeerSocket socket = lookUpPeerSocket(peer, local);
  if (socket.lookup == PeerSocket::Lookup::Found) {
    if (!socket.established()) {
      return QStringLiteral("its end is no live connection (%1), so its owner is unknown").arg(socket.stateName());
    }
    // Root's programs are another user's too, unless the tool itself runs as root.
    if (socket.uid == ::geteuid()) return std::nullopt;
    return QStringLiteral("it belongs to another user (uid %1)").arg(socket.uid);
  }
  const QHostAddress peerAddress = withoutIpv4Mapping(peer.address);
  const bool onThisMachine = peerAddress.isLoopback() || peerAddress == withoutIpv4Mapping(local.address);
  if (!onThisMachine) return std::nullopt;
  if (socket.lookup == PeerSocket::Lookup::NotFound) {
    return QStringLiteral("the owner of its end on this machine cannot be found");
  }
  return QStringLiteral("the owner of its end on this machine cannot be asked: %1").arg(socket.error);
}

}  // namespace

RemoteServer::RemoteServer(Hooks hooks, int listenRetryMs) : hooks_(std::move(hooks)), listenRetryMs_(listenRetryMs) {
  clock_.start();
  nowMs_ = [this] { return clock_.elapsed(); };
}

RemoteServer::~RemoteServer() = default;

void RemoteServer::setEndpoint(const QHostAddress& address, quint16 port) {
  address_ = address;
  port_ = port;
}

quint16 RemoteServer::listeningPort() const {
  return SeSoTCP_Listener && SeSoTCP_Listener->isListening() ? SeSoTCP_Listener->localAddress().port : 0;
}

void RemoteServer::SeSoTCP_Run() {
  const ScopedFlag step(stepping_);
  pausedUntilStep_ = false;
  switch (Status) {
    case NotListening: startListening(); break;
    case Listening: acceptClient(); break;
    case WaitingForRequest: receive(); break;
    case ReplyReady:
      if (!reply_.workPending()) send();
      break;
  }
  updateNotifiers();
}

void RemoteServer::answerBetweenCycles(CycleActivity& activity) {
  activity_ = &activity;
  nextRequestTimer_.setSingleShot(true);
  nextRequestTimer_.setInterval(0);
  QObject::connect(&nextRequestTimer_, &QTimer::timeout, [this] { serveBetweenCycles(); });
  watchListener();
  watchClient();
  updateNotifiers();
}

void RemoteServer::serveBetweenCycles() {
  if (activity_->busy()) {
    // The event loop of a box inside device work: serving now could send a controller request
    // while another waits for its answer.
    pausedUntilStep_ = true;
    updateNotifiers();
    return;
  }
  {
    const CycleActivity::Scope work(*activity_);
    const ScopedFlag step(stepping_);
    if (Status == Listening) {
      acceptClient();
    } else if (Status == WaitingForRequest) {
      receive();
    }
  }
  updateNotifiers();
}

void RemoteServer::serveWhileWaiting() {
  if (!activity_ || stepping_) return;
  const ScopedFlag step(stepping_);
  if (Status == Listening) acceptClient();
  if (Status != WaitingForRequest || heldRequest_) return;
  reply_.reset();
  if (!keepClient() || unreadSince_) return;
  std::optional<QString> request = takeRequest();
  if (!request) return;
  if (!hooks_.answersFromTool || !hooks_.answersFromTool(*request)) {
    heldRequest_ = std::move(request);
  } else {
    runRequest(*request);
  }
  updateNotifiers();
}

void RemoteServer::watchListener() {
  listenerNotifier_.reset();
  if (!activity_ || !SeSoTCP_Listener) return;
  listenerNotifier_ = std::make_unique<QSocketNotifier>(SeSoTCP_Listener->descriptor(), QSocketNotifier::Read);
  QObject::connect(listenerNotifier_.get(), &QSocketNotifier::activated, [this] { serveBetweenCycles(); });
}

void RemoteServer::watchClient() {
  clientNotifier_.reset();
  if (!activity_ || !SeSoTCP_Client) return;
  clientNotifier_ = std::make_unique<QSocketNotifier>(SeSoTCP_Client->descriptor(), QSocketNotifier::Read);
  QObject::connect(clientNotifier_.get(), &QSocketNotifier::activated, [this] { serveBetweenCycles(); });
}

void RemoteServer::updateNotifiers() {
  const bool open = activity_ && !pausedUntilStep_;
  if (listenerNotifier_) listenerNotifier_->setEnabled(open && Status == Listening);
  const bool takesRequests = open && Status == WaitingForRequest && SeSoTCP_Client &&
                             SeSoTCP_Client->unsentBytes() <= kMaxUnsentReply;
  if (clientNotifier_) clientNotifier_->setEnabled(takesRequests);
  // The next of several requests that came together is answered from the event loop, which
  // lets the cycle's timer in between, without waiting for more bytes.
  if (takesRequests && (receiver_.holdsLineEnd() || heldRequest_)) {
    if (!nextRequestTimer_.isActive()) nextRequestTimer_.start();
  } else {
    nextRequestTimer_.stop();
  }
}

void RemoteServer::startListening() {
  if (listenFailedAt_ && nowMs_() - *listenFailedAt_ < listenRetryMs_) return;
  auto listener = std::make_unique<TcpListener>();
  if (const std::optional<QString> reason = listener->listen(address_, port_)) {
    const QString error = QStringLiteral("Remote interface: cannot listen on %1 port %2: %3; trying again")
                              .arg(address_.toString())
                              .arg(port_)
                              .arg(*reason);
    // The status line shares its place with the connection's texts, so it is said again at
    // every retry; the debug output once per reason.
    hooks_.status(error);
    if (error != lastListenError_) hooks_.debug(error);
    lastListenError_ = error;
    listenFailedAt_ = nowMs_();
    return;
  }
  lastListenError_.clear();
  listenFailedAt_.reset();
  SeSoTCP_Listener = std::move(listener);
  watchListener();
  const SocketAddress local = SeSoTCP_Listener->localAddress();
  hooks_.debug(QStringLiteral("Remote interface listening on %1 port %2").arg(local.address.toString()).arg(local.port));
  Status = Listening;
}

void RemoteServer::acceptClient() {
  // Only a connection to be served leaves the listen queue; the others wait there unread.
  if (!SeSoTCP_Listener->hasPendingConnection()) return;
  std::optional<TcpConnection> client = SeSoTCP_Listener->accept();
  if (!client) return;
  const QString name = client->peerAddress().address.toString();
  // A client that reset its connection while it waited is gone; what it sent is nobody's.
  if (client->health() == TcpConnection::Health::Failed) {
    hooks_.debug(QStringLiteral("Remote client from %1 broke the connection before its turn; dropped").arg(name));
    client->abort();
    return;
  }
  if (const std::optional<QString> refusal = refusalOf(*client)) {
    hooks_.debug(QStringLiteral("Remote client from %1 refused: %2").arg(name, *refusal));
    client->abort();
    return;
  }
  SeSoTCP_Client = std::move(client);
  watchClient();
  clientName_ = name;
  receiver_.clear();
  lastRequestAt_ = nowMs_();
  unreadSince_.reset();
  hooks_.debug(QStringLiteral("Remote client connected from %1").arg(clientName_));
  Status = WaitingForRequest;
  if (hooks_.clientPresence) hooks_.clientPresence(true);
}

bool RemoteServer::keepClient() {
  if (SeSoTCP_Client->health() == TcpConnection::Health::Failed || !SeSoTCP_Client->flush()) {
    dropClient(QStringLiteral("broke the connection"));
    return false;
  }
  const qint64 now = nowMs_();
  if (SeSoTCP_Client->unsentBytes() <= kMaxUnsentReply) {
    unreadSince_.reset();
  } else if (!unreadSince_) {
    unreadSince_ = now;
  } else if (now - *unreadSince_ >= kUnreadReplyMs) {
    dropClient(QStringLiteral("left more than %1 bytes of replies unread for %2 s")
                   .arg(kMaxUnsentReply)
                   .arg(kUnreadReplyMs / 1000));
    return false;
  }
  if (now - lastRequestAt_ >= kIdleWhileOthersWaitMs && SeSoTCP_Listener->hasPendingConnection()) {
    dropClient(QStringLiteral("sent no complete request for %1 s while another client waits")
                   .arg(kIdleWhileOthersWaitMs / 1000));
    return false;
  }
  return true;
}

void RemoteServer::receive() {
  reply_.reset();
  if (!keepClient()) return;
  // Replies pile up unread: the client's next requests wait in the system's buffer.
  if (unreadSince_) return;
  if (std::optional<QString> request = takeRequest()) runRequest(*request);
}

std::optional<QString> RemoteServer::takeRequest() {
  if (heldRequest_) return std::exchange(heldRequest_, std::nullopt);
  RequestReceiver::Result result;
  if (receiver_.holdsLineEnd()) {
    // Requests sent together are answered one after the other, each in a step of its own; the
    // rest waits in the system's buffer meanwhile.
    result = receiver_.next();
  } else {
    const QByteArray bytes = SeSoTCP_Client->read(kMaxReadPerStep);
    if (bytes.isEmpty()) {
      if (SeSoTCP_Client->health() != TcpConnection::Health::Open) dropClient(QStringLiteral("closed the connection"));
      return std::nullopt;
    }
    result = receiver_.receive(bytes);
  }
  if (result.refused) {
    dropClient(QStringLiteral("does not speak the remote protocol, closed: %1").arg(*result.refused));
    return std::nullopt;
  }
  if (result.droppedLines > 0) {
    hooks_.debug(QStringLiteral("Remote interface: %1 line(s) without \">\" discarded").arg(result.droppedLines));
  }
  if (result.droppedOverlong) {
    hooks_.debug(QStringLiteral("Remote interface: more than %1 characters without a line end discarded")
                     .arg(RequestReceiver::kMaxBuffered));
  }
  return std::move(result.request);
}

void RemoteServer::runRequest(const QString& request) {
  if (const std::optional<QString> refusal = refusalOf(*SeSoTCP_Client)) {
    dropClient(QStringLiteral("refused before its request ran: %1").arg(*refusal));
    return;
  }
  lastRequestAt_ = nowMs_();
  hooks_.process(request, reply_);
  Status = ReplyReady;
  if (!reply_.waitsForCycle()) send();
}

void RemoteServer::send() {
  if (SeSoTCP_Client->health() == TcpConnection::Health::Failed) {
    dropClient(QStringLiteral("closed the connection before its reply"));
    return;
  }
  SeSoTCP_Client->write(reply_.finish(hooks_.connectionWord()));
  Status = WaitingForRequest;
}

void RemoteServer::dropClient(const QString& why) {
  hooks_.debug(QStringLiteral("Remote client from %1 %2; waiting for the next one").arg(clientName_, why));
  // Silenced before its descriptor is closed; deleted only at the next client, as this may run
  // inside its own notification.
  if (clientNotifier_) clientNotifier_->setEnabled(false);
  SeSoTCP_Client->abort();
  SeSoTCP_Client.reset();
  receiver_.clear();
  heldRequest_.reset();
  unreadSince_.reset();
  Status = Listening;
  if (hooks_.clientPresence) hooks_.clientPresence(false);
}

}  // namespace vkc
