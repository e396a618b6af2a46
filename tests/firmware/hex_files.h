#pragma once
// Firmware files for the tests: Intel HEX made by objcopy from random bytes, and the text the
// controller should collect from them.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <random>
#include <string>

#include "tests/support/file_bytes.h"

namespace vkc::test {

// Writes `size` random bytes and turns them into `hexPath` with objcopy; empty on failure.
// At load address 0, objcopy addresses a file beyond 64 KiB with segment records, which the
// controller refuses; a flash address such as 0x08000000 gives linear address records, as a
// real firmware file has.
inline QString makeHexFile(const QString& hexPath, int size, unsigned seed = 7, unsigned loadAddress = 0) {
  std::mt19937 random(seed);
  QByteArray binary(size, '\0');
  for (char& byte : binary) byte = static_cast<char>(random() & 0xFF);
  const QString binaryPath = hexPath + QStringLiteral(".bin");
  writeFile(binaryPath, binary);
  QProcess objcopy;
  objcopy.start(QStringLiteral("objcopy"),
                {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"), QStringLiteral("ihex"),
                 QStringLiteral("--change-addresses"), QStringLiteral("0x%1").arg(loadAddress, 0, 16), binaryPath,
                 hexPath});
  if (!objcopy.waitForFinished(30000) || objcopy.exitCode() != 0) return {};
  return hexPath;
}

// The file's lines one after the other without their line ends: what the controller collects.
inline std::string linesWithoutEnds(const QByteArray& text) {
  std::string out;
  for (char c : text) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

// Whether someone else could take the file's exclusive lock now: nobody holds it open for a download.
inline bool fileIsFree(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return free;
}

}  // namespace vkc::test
