#pragma once
// The file side of a configuration export, off the event thread: the values the window shows
// are taken on the event thread (plain texts), and a worker reads the existing file (to keep its
// other lines), writes the values into it and replaces it whole. It touches no control.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

#include "files/ini_rows.h"

namespace vkc {

// One row's value as the file is to hold it.
struct ConfigFileValue {
  const char* section;  // kSrvPar or kBigPar
  QString key;          // the row's label
  QString value;        // numbers already with "."
};

struct ConfigFileWritten {
  std::optional<QString> error;  // the file is then unchanged
  ExportSummary summary;         // what could not be written as shown
};

// Writes `values` into the file at `path`, keeping everything else in it byte for byte. Once
// `stop` is set the work ends before the file is replaced, leaving it as it was.
ConfigFileWritten writeConfigFile(const QString& path, const std::vector<ConfigFileValue>& values,
                                  const std::atomic<bool>& stop);

// What an export stopped before it replaced the file says.
inline const QString kExportStopped = QStringLiteral("the export was stopped before the file was replaced");

}  // namespace vkc
