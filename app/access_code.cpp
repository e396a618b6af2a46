#include "app/access_code.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringDecoder>

#include <algorithm>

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

NewAccessCode readNewAccessCode(QIODevice& input) {
  // Every character takes at most four bytes, so this much of a longer line is already too long.
  constexpr qint64 kReadLimit = 4 * (AccessCode::kMaxLength + 1) + 2;
  const QByteArray line = input.readLine(kReadLimit);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString code = QString(decoder.decode(line)).trimmed();
  const auto refused = [](const QString& reason) {
    return NewAccessCode{{}, QStringLiteral("%1; the stored access code is kept.").arg(reason)};
  };
  // The length first: a long line is cut where it is read, maybe inside a character.
  if (code.toUcs4().size() > AccessCode::kMaxLength)
    return refused(QStringLiteral("The access code is longer than %1 characters").arg(AccessCode::kMaxLength));
  if (decoder.hasError()) return refused(QStringLiteral("The access code is not valid UTF-8 text"));
  if (code.isEmpty()) return refused(QStringLiteral("No access code given"));
  if (std::any_of(code.cbegin(), code.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
    return refused(QStringLiteral("The access code contains a control character"));
  return {code, {}};
}

void AccessCode::change(const QString& newCode) {
  QByteArray salt(16, Qt::Uninitialized);
  for (auto& byte : salt) byte = static_cast<char>(QRandomGenerator::system()->generate() & 0xFF);
  settings_.setValue(kSaltKey, salt.toHex());
  settings_.setValue(kHashKey, hashOf(salt, newCode));
  settings_.sync();
}

}  // namespace vkc
