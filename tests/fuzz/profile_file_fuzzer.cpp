// libFuzzer harness: any bytes read as a profile (INI) file, then keys written into it.
// The input is the file, optionally followed by a zero byte and write operations separated by
// zero bytes, each "<section byte><key byte><value>". Checked: an untouched file is written
// back byte for byte; every written value reads back as written (cut to 119 characters of the
// file's encoding, line breaks as blanks), both from memory and from the saved bytes parsed anew.

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "files/profile_file.h"

namespace {

using vkc::ProfileFile;

const QByteArray kSections[] = {"SRV_PAR", "BIG_PAR", "srv_par", "Extra"};
const QByteArray kKeys[] = {"label_PAR_TEMP1_REGUL_NOM", "LABEL_PAR_TEMP1_REGUL_NOM", "labelM_PAR_VER_HW_SERNR",
                            "label_PAR_DISP_LINE1", "k"};

// 119 characters: bytes in a Latin-1 file; in a UTF-8 file, bytes that start a character
// (a continuation byte 10xxxxxx stays with the character before it).
QByteArray expectedRead(const ProfileFile& file, const QByteArray& written) {
  QByteArray value = written;
  if (file.encoding() == vkc::TextEncoding::Latin1) {
    value = value.left(ProfileFile::kMaxValueLength);
  } else {
    int characters = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
      if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
      if (++characters > ProfileFile::kMaxValueLength) {
        value.truncate(i);
        break;
      }
    }
  }
  value.replace('\r', ' ').replace('\n', ' ');
  return value;
}

// A write's key: one of the tool's names, or one the file already has in that section.
QByteArray keyFor(const ProfileFile& file, const QByteArray& section, std::uint8_t choice) {
  if (choice & 1) {
    const QList<QByteArray> existing = file.keys(section);
    // Keys as files have them may hold anything; the tool's own names are plain.
    if (!existing.isEmpty()) {
      const QByteArray& key = existing[choice / 2 % existing.size()];
      bool plain = true;
      for (char c : key) plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
      if (plain) return key;
    }
  }
  return kKeys[choice / 2 % std::size(kKeys)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024) return -1;
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype zero = input.indexOf('\0');
  const QByteArray content = zero < 0 ? input : input.left(zero);

  ProfileFile file = ProfileFile::parse(content);
  if (file.bytes() != content) __builtin_trap();  // reading alone changed the file

  std::vector<std::pair<QByteArray, QByteArray>> written;
  if (zero >= 0) {
    for (const QByteArray& op : input.mid(zero + 1).split('\0')) {
      if (op.size() < 2) continue;
      const QByteArray& section = kSections[static_cast<std::uint8_t>(op[0]) % std::size(kSections)];
      const QByteArray key = keyFor(file, section, static_cast<std::uint8_t>(op[1]));
      // As the tool writes: text in the file's own encoding, so a UTF-8 file stays valid UTF-8.
      const std::optional<QByteArray> encoded = file.encode(file.decode(op.mid(2)));
      if (!encoded) __builtin_trap();  // text that came out of the file's encoding goes back in
      const QByteArray& value = *encoded;
      file.writeString(section, key, value);
      if (file.value(section, key) != expectedRead(file, value)) __builtin_trap();
      bool listed = false;
      for (const QByteArray& k : file.keys(section)) listed = listed || k.compare(key, Qt::CaseInsensitive) == 0;
      if (!listed) __builtin_trap();
      written.emplace_back(section, key);
    }
  }

  // What is saved reads back the same.
  const QByteArray saved = file.bytes();
  const ProfileFile reread = ProfileFile::parse(saved);
  if (reread.bytes() != saved) __builtin_trap();
  for (const auto& [section, key] : written) {
    if (reread.value(section, key) != file.value(section, key)) __builtin_trap();
  }
  return 0;
}
