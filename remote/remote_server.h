#pragma once
// The remote interface's TCP server: one step per communication cycle, never blocking. It
// listens, serves one client at a time, reads at most 1024 bytes per step and answers a complete
// request at once (requests sent together one after the other, a step each), and goes back to
// listening when the client leaves. A listener that cannot be
// opened is reported and tried again a few seconds later; the cycle goes on in any case.
//
// Between cycles the server also acts as soon as its sockets have something (a waiting
// connection, bytes of a request), so a script need not wait for the next cycle: no device work
// runs then, and the step runs as device work itself, so no cycle starts inside it. Inside device
// work (a message box of the cycle runs an event loop) it waits for the cycle's own step. A
// request that hands work to the cycle is answered after the step of the cycle that did that
// work (or dropped it with its connection), so its reply tells how the work went.
//
// Only programs of this user drive the tool: a client on this machine whose end is not a live
// connection of this user is refused when it is accepted and again before each request runs
// (so a client that sends and closes at once gets nothing done), and a connection whose first line does not speak the
// protocol (a web page's HTTP request) is closed before anything of it runs. Other clients wait
// unread in the system's listen queue while one is served; one that sends nothing for a while
// gives its place to a waiting one.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "feature/cycle_activity.h"
#include "remote/native_sockets.h"
#include "remote/remote_reply.h"
#include "remote/request_receiver.h"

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
    // A client was accepted (true) or is gone (false); may be empty.
    std::function<void(bool connected)> clientPresence;
    // Whether a request needs nothing of the controller or the cycle (see RemoteNeed), so that
    // it may be answered while a controller request waits for its answer; may be empty (none is).
    std::function<bool(const QString& request)> answersFromTool;
  };

  // The server's state, as its `Status` number.
  enum State : int { NotListening = 0, Listening = 1, WaitingForRequest = 2, ReplyReady = 3 };

  static constexpr qint64 kMaxReadPerStep = 1024;
  // A client that leaves more than this of our replies unread for kUnreadReplyMs is dropped;
  // while it is above, no new request of it is read.
  static constexpr qint64 kMaxUnsentReply = 1024 * 1024;
  static constexpr qint64 kUnreadReplyMs = 5000;
  // A client that sends no complete request for this long gives its place to a waiting one.
  static constexpr qint64 kIdleWhileOthersWaitMs = 30000;

  RemoteServer(Hooks hooks, int listenRetryMs = 5000);
  ~RemoteServer();
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  // Where to listen; takes effect at the next (re)start of the listener.
  void setEndpoint(const QHostAddress& address, quint16 port);

  // The clock the time limits are measured by, in milliseconds (tests advance their own).
  void setClock(std::function<qint64()> nowMs) { nowMs_ = std::move(nowMs); }

  void SeSoTCP_Run();

  // From now on the server also serves between cycles, on the event thread, whenever `activity`
  // says no device work runs. Needs an application object for the socket notifications.
  void answerBetweenCycles(CycleActivity& activity);

  // Called while a controller request waits for its answer (the request layer's waits): accepts
  // a waiting client and answers the next request at once when it needs nothing of the
  // controller or the cycle. Any other request is taken from the socket and held, with all that
  // follows it, for the cycle's own step or the time between cycles, so replies keep their order
  // and the waiting request stays the only one on the wire. Does nothing inside a step of its
  // own, and nothing before serving between cycles was switched on.
  void serveWhileWaiting();

  int state() const { return Status; }
  // Request text received and not yet complete.
  qsizetype buffered() const { return receiver_.buffered(); }
  // The port actually listened on (useful when 0 asked for any free port).
  quint16 listeningPort() const;

 private:
  void startListening();
  void acceptClient();
  void receive();
  // The next request of the client: one held from a wait, else one from the buffer or the
  // socket (dropping a client that refused the protocol). Nothing when none is complete.
  std::optional<QString> takeRequest();
  // Runs a request: the owner check, then processing; the reply leaves at once unless it waits
  // for the cycle.
  void runRequest(const QString& request);
  void send();
  // Drops the client when it is gone, leaves its replies unread or holds the place too long;
  // false when it was dropped.
  bool keepClient();
  void dropClient(const QString& why);
  // One step at a notification of a socket, outside the cycle.
  void serveBetweenCycles();
  // Notifications only for what a step would act on now: a waiting connection while listening,
  // bytes of a request while no reply waits and the client reads its replies.
  void updateNotifiers();
  void watchListener();
  void watchClient();

  Hooks hooks_;
  int listenRetryMs_;
  QHostAddress address_ = QHostAddress::LocalHost;
  quint16 port_ = 0;
  std::unique_ptr<TcpListener> SeSoTCP_Listener;
  std::optional<TcpConnection> SeSoTCP_Client;
  QString clientName_;
  RequestReceiver receiver_;
  RemoteReply reply_;
  int Status = NotListening;
  QElapsedTimer clock_;
  std::function<qint64()> nowMs_;
  std::optional<qint64> listenFailedAt_;
  QString lastListenError_;
  qint64 lastRequestAt_ = 0;
  std::optional<qint64> unreadSince_;
  CycleActivity* activity_ = nullptr;
  // A notification came while device work ran: none until the cycle's own step has run.
  bool pausedUntilStep_ = false;
  // A step of the server runs (a cycle's, one between cycles, or one inside a wait).
  bool stepping_ = false;
  // A request taken inside a wait that must wait for the cycle's step or the time between cycles.
  std::optional<QString> heldRequest_;
  std::unique_ptr<QSocketNotifier> listenerNotifier_;
  std::unique_ptr<QSocketNotifier> clientNotifier_;
  QTimer nextRequestTimer_;
};

}  // namespace vkc
