#include "app/access_code.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSettings>

namespace vkc {
namespace {

const QString kSaltKey = QStringLiteral("Login/AccessCodeSalt");
const QString kHashKey = QStringLiteral("Login/AccessCodeHash");

QByteArray hashOf(const QByteArray& salt, const QString& code) {
  return QCryptographicHash::hash(salt + code.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Compares without stopping at the first difference, so the time taken says nothing of the code.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

AccessCode::AccessCode(QSettings& settings) : settings_(settings) {
  if (!settings_.contains(kHashKey)) change(QString::fromLatin1(kDefaultCode));
}

bool AccessCode::matches(const QString& entered) const {
  const QByteArray salt = QByteArray::fromHex(settings_.value(kSaltKey).toByteArray());
  return sameBytes(hashOf(salt, entered), settings_.value(kHashKey).toByteArray());
}

void AccessCode::change(const QString& newCode) {
  QByteArray salt(16, Qt::Uninitialized);
  for (auto& byte : salt) byte = static_cast<char>(QRandomGenerator::system()->generate() & 0xFF);
  settings_.setValue(kSaltKey, salt.toHex());
  settings_.setValue(kHashKey, hashOf(salt, newCode));
  settings_.sync();
}

}  // namespace vkc
