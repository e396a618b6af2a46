#include "files/config_file_write.h"

#include "files/profile_file.h"

namespace vkc {

ConfigFileWritten writeConfigFile(const QString& path, const std::vector<ConfigFileValue>& values,
                                  const std::atomic<bool>& stop) {
  ConfigFileWritten out;
  QString readError;
  ProfileFile file = ProfileFile::load(path, &readError);
  // A file that is there but cannot be read (or only as UTF-16) would lose its other sections
  // if written anew.
  if (!readError.isEmpty()) {
    out.error = readError;
    return out;
  }
  for (const ConfigFileValue& row : values) {
    const std::optional<QByteArray> encoded = file.encode(row.value);
    if (!encoded) {
      // Written as "?" the value would come back as another text: the key keeps what it held.
      out.summary.unencodable.append(row.key);
      continue;
    }
    if (row.value.toUcs4().size() > ProfileFile::kMaxValueLength) out.summary.cut.append(row.key);
    file.writeString(row.section, row.key.toLatin1(), *encoded);
  }
  if (stop.load()) {
    out.error = kExportStopped;
    return out;
  }
  out.error = file.save(path);
  return out;
}

}  // namespace vkc
