#include "files/config_file_values.h"

#include "controls/name_list.h"
#include "files/ini_rows.h"

namespace vkc {
namespace {

void gather(const ProfileFile& file, const QByteArray& section, const QSet<QByteArray>& known,
            QHash<QByteArray, QByteArray>& values) {
  for (const QByteArray& key : known) {
    if (std::optional<QByteArray> value = file.value(section, key)) values.insert(key, *value);
  }
}

void countUnknown(const ProfileFile& file, const QByteArray& section, const QSet<QByteArray>& known,
                  ConfigFileValues& out) {
  for (const QByteArray& key : file.keys(section)) {
    if (known.contains(key.toLower())) continue;
    // The report names the first few; a file of millions of keys would otherwise cost hundreds
    // of megabytes of names nobody reads.
    if (out.firstUnknown.size() < kMaxNamesInALine) out.firstUnknown.append(file.decode(key));
    ++out.unknownCount;
  }
}

}  // namespace

std::optional<QByteArray> ConfigFileValues::value(const QByteArray& section, const QByteArray& key) const {
  const QHash<QByteArray, QByteArray>& values = section == kBigPar ? bigPar_ : srvPar_;
  const auto found = values.constFind(key.toLower());
  if (found == values.constEnd()) return std::nullopt;
  return *found;
}

QString ConfigFileValues::decode(const QByteArray& bytes) const {
  return encoding_ == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

ConfigFileValues readConfigFileValues(const QString& path, const ConfigFileKeys& keys) {
  ConfigFileValues out;
  // One open decides: what the path holds when it is opened is what the reply names (a FIFO
  // swapped in after an earlier look is no missing file).
  const ProfileFile file = ProfileFile::load(path, &out.readError, &out.fileMissing);
  if (out.fileMissing) out.readError = QStringLiteral("the file does not exist");
  if (out.readError.isEmpty()) {
    if (std::optional<QString> refused = file.notAConfiguration()) out.readError = *refused;
  }
  if (!out.readError.isEmpty()) return out;
  out.encoding_ = file.encoding();
  gather(file, kSrvPar, keys.srvPar, out.srvPar_);
  gather(file, kSrvPar, keys.alsoRead, out.srvPar_);
  gather(file, kBigPar, keys.bigPar, out.bigPar_);
  countUnknown(file, kSrvPar, keys.srvPar, out);
  countUnknown(file, kBigPar, keys.bigPar, out);
  return out;
}

}  // namespace vkc
