#pragma once
// Who owns the other end of a connection made on this machine. The kernel is asked for the one
// socket whose own end is the client's address and port and whose other end is ours (the inet
// socket-diagnostics netlink interface), and answers with its state and its owner's user id.
// Only a live connection tells the truth about its owner: a socket its program has already
// closed (an orphan in FIN_WAIT or TIME_WAIT) is listed as root's, whoever made it.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include <sys/types.h>

#include "remote/native_sockets.h"

namespace vkc {

// `address` in its IPv4 form when it is an IPv4 address written as IPv6 (::ffff:a.b.c.d).
QHostAddress withoutIpv4Mapping(const QHostAddress& address);

struct PeerSocket {
  enum class Lookup {
    Found,     // `state` and `uid` are the kernel's
    NotFound,  // no socket on this machine has these ends
    Failed,    // the kernel could not be asked, or answered nonsense: see `error`
  };
  Lookup lookup = Lookup::Failed;
  std::uint8_t state = 0;  // the kernel's TCP state number (1 is ESTABLISHED)
  uid_t uid = 0;
  QString error;

  bool established() const;
  // "ESTABLISHED", "FIN_WAIT2", ... or the number.
  QString stateName() const;
};

// The request for the socket whose own end is `peer` and whose other end is `local`, with the
// message's sequence number. Addresses of both families; IPv4 written as IPv6 is asked as IPv4,
// where the kernel keeps such connections whatever family their socket has.
QByteArray peerSocketRequest(const SocketAddress& peer, const SocketAddress& local, std::uint32_t sequence);

// What the kernel's answer `reply` says of that socket. Only a message of `sequence` that names
// exactly these ends counts; anything malformed is Failed, never read beyond its bounds.
PeerSocket parsePeerSocketReply(const QByteArray& reply, const SocketAddress& peer, const SocketAddress& local,
                                std::uint32_t sequence);

// Asks the kernel about the client socket that connected from `peer` to our `local` end.
PeerSocket lookUpPeerSocket(const SocketAddress& peer, const SocketAddress& local);

}  // namespace vkc
