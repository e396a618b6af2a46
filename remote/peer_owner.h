#pragma once
// Who owns the other end of a connection made on this machine: Linux lists every TCP socket
// with its owner's user id in /proc/net/tcp and /proc/net/tcp6, so the peer's socket (its own
// address and port as local end, ours as remote end) names the user whose program connected.

#include <QByteArray>

#include <optional>

#include <sys/types.h>

#include "remote/native_sockets.h"

namespace vkc {

// `address` in its IPv4 form when it is an IPv4 address written as IPv6 (::ffff:a.b.c.d).
QHostAddress withoutIpv4Mapping(const QHostAddress& address);

// The owner of the socket in `table` (the text of /proc/net/tcp or /proc/net/tcp6) whose local
// end is `local` and whose remote end is `remote`; nothing when no row has these ends.
// IPv4 addresses written as IPv6 (::ffff:a.b.c.d) match their IPv4 form.
std::optional<uid_t> socketOwner(const QByteArray& table, const SocketAddress& local, const SocketAddress& remote);

// The owner of a client socket on this machine that connected from `peer` to our `local` end;
// nothing when the client's socket is not on this machine (or already gone).
std::optional<uid_t> localPeerOwner(const SocketAddress& peer, const SocketAddress& local);

}  // namespace vkc
