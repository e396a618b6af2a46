#pragma once
// What an import needs of a configuration file, gathered off the event thread: the file of up
// to 16 MiB is read, split and indexed on a worker, which touches no control and hands back only
// plain data: the values of the keys the binding table knows, the file's encoding, and how many
// keys of the tool's two sections name no row (with the first few of them for the report).
// The large parts of the file (its lines and key index) stay on the worker and end there.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "files/profile_file.h"

namespace vkc {

// The keys an import looks up, lower case, by section.
struct ConfigFileKeys {
  QSet<QByteArray> srvPar;  // the rows' labels
  QSet<QByteArray> bigPar;
  // Further SRV_PAR keys that are read though they name no row (the serial number): a file's
  // key of these still counts as unknown.
  QSet<QByteArray> alsoRead;
};

class ConfigFileValues {
 public:
  QString readError;         // the file could not be read or is no configuration: it counts as empty
  bool fileMissing = false;  // nothing was at the path
  // Keys of the two sections that name none of the known keys, in file order: the first
  // kMaxNamesInALine of them, and how many there are in all.
  QStringList firstUnknown;
  qsizetype unknownCount = 0;

  // The value of `key` in `section` (kSrvPar or kBigPar) as the classic read gives it, or nothing
  // when the file lacks it. Only the known keys were looked up: any other reads as missing.
  std::optional<QByteArray> value(const QByteArray& section, const QByteArray& key) const;
  QString decode(const QByteArray& bytes) const;

 private:
  friend ConfigFileValues readConfigFileValues(const QString& path, const ConfigFileKeys& keys);
  TextEncoding encoding_ = TextEncoding::Latin1;
  QHash<QByteArray, QByteArray> srvPar_;  // by lower-case key
  QHash<QByteArray, QByteArray> bigPar_;
};

// Reads the file at `path` as an import does (see ProfileFile::load and notAConfiguration).
// Touches nothing but the file: safe on any thread.
ConfigFileValues readConfigFileValues(const QString& path, const ConfigFileKeys& keys);

}  // namespace vkc
