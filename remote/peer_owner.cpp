#include "remote/peer_owner.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <cstring>

namespace vkc {

QHostAddress withoutIpv4Mapping(const QHostAddress& address) {
  bool isIpv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&isIpv4);
  return isIpv4 ? QHostAddress(ipv4) : address;
}

namespace {

// "0100007F:1F90" or 32 hexadecimal digits and a port: the kernel prints each 32-bit word of
// the address as the number it is in the machine's own byte order.
std::optional<SocketAddress> parseEnd(const QByteArray& text) {
  const qsizetype colon = text.indexOf(':');
  if (colon != 8 && colon != 32) return std::nullopt;
  bool ok = false;
  const quint16 port = static_cast<quint16>(text.mid(colon + 1).toUInt(&ok, 16));
  if (!ok) return std::nullopt;
  unsigned char bytes[16] = {};
  for (qsizetype word = 0; word < colon / 8; ++word) {
    const quint32 value = text.mid(word * 8, 8).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    std::memcpy(bytes + word * 4, &value, 4);
  }
  QHostAddress address;
  if (colon == 8) {
    quint32 networkOrder = 0;
    std::memcpy(&networkOrder, bytes, 4);
    address = QHostAddress(qFromBigEndian(networkOrder));
  } else {
    address = QHostAddress(bytes);
  }
  return SocketAddress{withoutIpv4Mapping(address), port};
}

bool sameEnd(const SocketAddress& a, const SocketAddress& b) {
  return a.port == b.port && withoutIpv4Mapping(a.address) == withoutIpv4Mapping(b.address);
}

}  // namespace

std::optional<uid_t> socketOwner(const QByteArray& table, const SocketAddress& local, const SocketAddress& remote) {
  const QList<QByteArray> lines = table.split('\n');
  // The first line holds the column titles: sl local_address rem_address st ... uid ...
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> columns = lines[i].simplified().split(' ');
    if (columns.size() < 8) continue;
    const std::optional<SocketAddress> rowLocal = parseEnd(columns[1]);
    const std::optional<SocketAddress> rowRemote = parseEnd(columns[2]);
    if (!rowLocal || !rowRemote || !sameEnd(*rowLocal, local) || !sameEnd(*rowRemote, remote)) continue;
    bool ok = false;
    const uint uid = columns[7].toUInt(&ok);
    if (ok) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

std::optional<uid_t> localPeerOwner(const SocketAddress& peer, const SocketAddress& local) {
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile file(QString::fromLatin1(path));
    // Files of /proc report no size: read them to their end.
    if (!file.open(QIODevice::ReadOnly)) continue;
    if (const std::optional<uid_t> owner = socketOwner(file.readAll(), peer, local)) return owner;
  }
  return std::nullopt;
}

}  // namespace vkc
