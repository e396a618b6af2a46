#include "files/profile_file.h"

#include <QStringDecoder>

#include <algorithm>

#include "feature/file_target.h"
#include "files/whole_file.h"

namespace vkc {
namespace {

const QByteArray kUtf8ByteOrderMark("\xEF\xBB\xBF");
const QByteArray kWindowsNewline("\r\n");

// Everything the read trims off a value (vertical tab and form feed too), so that a value with
// such an edge is written in quotes and keeps it.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

QByteArray lower(const QByteArray& name) { return name.trimmed().toLower(); }

QByteArrayView trimmed(QByteArrayView text) {
  while (!text.isEmpty() && isBlank(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && isBlank(text.back())) text.chop(1);
  return text;
}

// A line's text without its line end.
QByteArrayView withoutLineEnd(QByteArrayView line) {
  if (line.endsWith('\n')) line.chop(1);
  if (line.endsWith('\r')) line.chop(1);
  return line;
}

// Called for every line of a file: looks no further than the first non-blank byte.
bool isHeader(QByteArrayView text) {
  for (const char c : text) {
    if (!isBlank(c)) return c == '[';
  }
  return false;
}

// The section name of a header line ("[name]").
QByteArrayView headerName(QByteArrayView text) {
  const QByteArrayView inner = trimmed(text).sliced(1);
  const qsizetype close = inner.indexOf(']');
  return trimmed(close < 0 ? inner : inner.first(close));
}

// The key of a "key=value" line, or an empty view for comments and lines without "=".
QByteArrayView keyOf(QByteArrayView text) {
  const QByteArrayView whole = trimmed(text);
  if (whole.isEmpty() || whole.startsWith(';') || whole.startsWith('[')) return {};
  const qsizetype equals = text.indexOf('=');
  if (equals < 0) return {};
  return trimmed(text.first(equals));
}

bool enclosedInQuotes(QByteArrayView text) {
  return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
}

bool isUtf8ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Decoded in pieces that each end before the start of a character, so that checking a large
// file does not hold all of it as UTF-16 at once.
bool isValidUtf8(QByteArrayView bytes) {
  constexpr qsizetype kPiece = 64 * 1024;
  for (qsizetype start = 0; start < bytes.size();) {
    qsizetype end = std::min(bytes.size(), start + kPiece);
    // A character has at most three continuation bytes; a longer run is invalid anyway.
    for (int back = 0; back < 4 && end < bytes.size() && end > start + 1 && isUtf8ContinuationByte(bytes[end]); ++back) --end;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder.decode(bytes.sliced(start, end - start));
    if (decoder.hasError()) return false;
    start = end;
  }
  return true;
}

bool isAscii(QByteArrayView bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// UTF-16 text of a Western script has a zero byte in most of its character pairs; 8-bit text
// (a profile file has no reason to hold a zero byte) has none.
bool looksLikeUtf16(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return true;
  const qsizetype pairs = std::min<qsizetype>(bytes.size() / 2, 4096);
  qsizetype withOneZero = 0;
  for (qsizetype i = 0; i < pairs; ++i) withOneZero += (bytes[2 * i] == '\0') != (bytes[2 * i + 1] == '\0');
  return pairs > 0 && withOneZero * 2 >= pairs;
}

}  // namespace

QByteArray ProfileFile::cut(const QByteArray& value) const {
  if (encoding_ == TextEncoding::Latin1) return value.left(kMaxValueLength);
  int characters = 0;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (isUtf8ContinuationByte(value[i])) continue;
    if (++characters > kMaxValueLength) return value.left(i);
  }
  return value;
}

QByteArray ProfileFile::readValue(QByteArrayView lineText) const {
  QByteArrayView value = trimmed(lineText.sliced(lineText.indexOf('=') + 1));
  if (enclosedInQuotes(value)) value = value.sliced(1, value.size() - 2);
  return cut(value.toByteArray());
}

std::optional<QString> ProfileFile::refusal(const QByteArray& bytes) {
  if (!looksLikeUtf16(bytes)) return std::nullopt;
  return QStringLiteral("the file is UTF-16 text; save it as UTF-8 or 8-bit (Latin-1) text");
}

QString ProfileFile::decode(const QByteArray& bytes) const {
  return encoding_ == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

std::optional<QByteArray> ProfileFile::encode(const QString& text) const {
  if (encoding_ == TextEncoding::Utf8) return text.toUtf8();
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return std::nullopt;
  }
  return text.toLatin1();
}

ProfileFile::ProfileFile() : newline_(kWindowsNewline) {}

ProfileFile ProfileFile::load(const QString& path, QString* error, bool* missing) {
  // Opened without waiting and read with a bound: the path may name a FIFO, a device or a huge
  // file, and the cycle must not stall on it.
  const FileRead read = readRegularFile(path);
  if (missing) *missing = read.missing;
  if (read.missing) return ProfileFile();
  if (!read.error.isEmpty()) {
    if (error) *error = read.error;
    return ProfileFile();
  }
  if (const std::optional<QString> refused = refusal(read.bytes)) {
    if (error) *error = *refused;
    return ProfileFile();
  }
  return parse(read.bytes);
}

ProfileFile ProfileFile::parse(const QByteArray& bytes) {
  ProfileFile file;
  file.bytes_ = bytes;
  file.newline_.clear();
  qsizetype start = 0;
  if (bytes.startsWith(kUtf8ByteOrderMark)) {
    file.byteOrderMark_ = kUtf8ByteOrderMark;
    start = kUtf8ByteOrderMark.size();
  }
  const QByteArrayView content = QByteArrayView(bytes).sliced(start);
  if ((!file.byteOrderMark_.isEmpty() || !isAscii(content)) && isValidUtf8(content)) {
    file.encoding_ = TextEncoding::Utf8;
  }
  file.lineStarts_.clear();
  file.lineStarts_.reserve(static_cast<std::size_t>(content.count('\n')) + 2);
  const char* data = bytes.constData();
  const qsizetype size = bytes.size();
  qsizetype lineStart = start;
  const auto addLine = [&](qsizetype end) {
    const QByteArrayView line(data + lineStart, end - lineStart);
    if (file.newline_.isEmpty() && line.size() > 0) {
      const QByteArrayView text = withoutLineEnd(line);
      file.newline_ = line.sliced(text.size()).toByteArray();
    }
    // A repeated section keeps its lines; reads and writes go to the first one.
    if (isHeader(line)) file.sectionStarts_.push_back(static_cast<std::uint32_t>(file.lineStarts_.size()));
    file.lineStarts_.push_back(static_cast<std::uint32_t>(lineStart));
    lineStart = end;
  };
  for (qsizetype i = start; i < size; ++i) {
    const char c = data[i];
    if (c != '\n' && c != '\r') continue;
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
    addLine(i + 1);
  }
  if (lineStart < size) addLine(size);
  file.lineStarts_.push_back(static_cast<std::uint32_t>(size));
  if (file.newline_.isEmpty()) file.newline_ = kWindowsNewline;
  return file;
}

std::uint32_t ProfileFile::sectionEnd(int section) const {
  const auto next = static_cast<std::size_t>(section) + 1;
  return next < sectionStarts_.size() ? sectionStarts_[next] : lineCount();
}

QByteArrayView ProfileFile::originalLine(std::uint32_t line) const {
  return QByteArrayView(bytes_).sliced(lineStarts_[line], lineStarts_[line + 1] - lineStarts_[line]);
}

QByteArrayView ProfileFile::lineText(int section, std::uint32_t ref) const {
  if (ref & kAddedLine) return editsOf(section).added[ref & ~kAddedLine].text;
  const auto rewritten = rewritten_.find(ref);
  return rewritten != rewritten_.end() ? QByteArrayView(rewritten->second) : withoutLineEnd(originalLine(ref));
}

QByteArrayView ProfileFile::keyAt(int section, std::uint32_t ref) const {
  if (ref & kAddedLine) return editsOf(section).added[ref & ~kAddedLine].key;
  return keyOf(withoutLineEnd(originalLine(ref)));
}

std::optional<int> ProfileFile::findSection(const QByteArray& section) const {
  const QByteArray name = lower(section);
  auto found = sectionIndex_.constFind(name);
  if (found == sectionIndex_.cend()) {
    // Looked for once per name: a file of many small sections keeps no index of them all.
    int index = -1;
    for (std::size_t s = 1; s < sectionStarts_.size() && index < 0; ++s) {
      if (sectionStarts_[s] == lineCount()) break;  // created sections are indexed when created
      const QByteArrayView header = headerName(withoutLineEnd(originalLine(sectionStarts_[s])));
      if (KeyIndex::sameKey(header, name)) index = static_cast<int>(s);
    }
    found = sectionIndex_.insert(name, index);
  }
  if (*found < 0) return std::nullopt;
  return *found;
}

ProfileFile::Edits& ProfileFile::editsOf(int section) const {
  const auto [at, created] = edits_.try_emplace(section);
  Edits& edits = at->second;
  if (created) {
    for (std::uint32_t line = sectionStarts_[static_cast<std::size_t>(section)]; line < sectionEnd(section); ++line) {
      const QByteArrayView key = keyOf(withoutLineEnd(originalLine(line)));
      if (!key.isEmpty()) edits.index.insert(key, line, [&](std::uint32_t ref) { return keyAt(section, ref); });
    }
  }
  return edits;
}

std::optional<std::uint32_t> ProfileFile::findKey(int section, const QByteArray& key) const {
  return editsOf(section).index.find(lower(key), [&](std::uint32_t ref) { return keyAt(section, ref); });
}

std::optional<QByteArray> ProfileFile::value(const QByteArray& section, const QByteArray& key) const {
  const std::optional<int> s = findSection(section);
  if (!s) return std::nullopt;
  const std::optional<std::uint32_t> line = findKey(*s, key);
  if (!line) return std::nullopt;
  return readValue(lineText(*s, *line));
}

QByteArray ProfileFile::getString(const QByteArray& section, const QByteArray& key,
                                  const QByteArray& fallback) const {
  return value(section, key).value_or(cut(fallback));
}

// Only the file's last original line can lack a line end; lines added after it need one.
void ProfileFile::endLastLine() {
  if (lineCount() > 0 && lineEnd(lineCount() - 1).isEmpty()) lastLineEnded_ = true;
}

QByteArrayView ProfileFile::lineEnd(std::uint32_t line) const {
  const QByteArrayView whole = originalLine(line);
  const QByteArrayView end = whole.sliced(withoutLineEnd(whole).size());
  return end.isEmpty() && lastLineEnded_ ? QByteArrayView(newline_) : end;
}

int ProfileFile::sectionFor(const QByteArray& section) {
  if (const std::optional<int> found = findSection(section)) return *found;
  endLastLine();
  const int index = static_cast<int>(sectionStarts_.size());
  sectionStarts_.push_back(lineCount());
  sectionIndex_.insert(lower(section), index);
  editsOf(index).added.push_back({'[' + section.trimmed() + ']', QByteArray()});
  return index;
}

void ProfileFile::writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  QByteArray clean = cut(value);
  clean.replace('\r', ' ').replace('\n', ' ');
  const bool quoted = !clean.isEmpty() && (isBlank(clean.front()) || isBlank(clean.back()) || enclosedInQuotes(clean));
  const QByteArray written = quoted ? '"' + clean + '"' : clean;

  const int s = sectionFor(section);
  Edits& edits = editsOf(s);
  if (const std::optional<std::uint32_t> existing = findKey(s, key)) {
    const QByteArrayView text = lineText(s, *existing);
    // An unchanged value keeps its line as it was, blanks and quotes included.
    if (readValue(text) == clean) return;
    QByteArray changed = text.first(text.indexOf('=') + 1).toByteArray() + written;
    if (*existing & kAddedLine) {
      edits.added[*existing & ~kAddedLine].text = std::move(changed);
    } else {
      rewritten_[*existing] = std::move(changed);
    }
    return;
  }
  // After the section's last non-blank line: the keys before it keep their places, only
  // blank lines move down. Later keys follow the ones added before them.
  if (!edits.insertAt) {
    std::uint32_t at = sectionEnd(s);
    while (at > sectionStarts_[static_cast<std::size_t>(s)] && trimmed(lineText(s, at - 1)).isEmpty()) --at;
    edits.insertAt = at;
    if (at == lineCount() && edits.added.empty()) endLastLine();
  }
  const auto ref = static_cast<std::uint32_t>(edits.added.size()) | kAddedLine;
  edits.added.push_back({key.trimmed() + '=' + written, key});
  edits.index.insert(lower(key), ref, [&](std::uint32_t r) { return keyAt(s, r); });
}

std::optional<QString> ProfileFile::notAConfiguration() const {
  if (const qsizetype nul = bytes_.indexOf('\0'); nul >= 0) {
    return QStringLiteral("the file holds binary data (a NUL byte at offset %1), no configuration").arg(nul);
  }
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  for (std::uint32_t line = 0; line < lineCount(); ++line) {
    const QByteArrayView key = keyOf(withoutLineEnd(originalLine(line)));
    if (!key.isEmpty() && std::none_of(key.begin(), key.end(), isControl)) return std::nullopt;
  }
  return QStringLiteral("the file holds no key=value line, so it is no configuration file");
}

QList<QByteArray> ProfileFile::keys(const QByteArray& section) const {
  QList<QByteArray> found;
  const std::optional<int> s = findSection(section);
  if (!s) return found;
  const auto add = [&](QByteArrayView text) {
    const QByteArrayView key = keyOf(text);
    if (!key.isEmpty()) found.append(key.toByteArray());
  };
  const auto edits = edits_.find(*s);
  const Edits* e = edits == edits_.end() ? nullptr : &edits->second;
  const std::uint32_t insertAt = e && e->insertAt ? *e->insertAt : sectionEnd(*s);
  for (std::uint32_t line = sectionStarts_[static_cast<std::size_t>(*s)]; line < sectionEnd(*s); ++line) {
    if (line == insertAt && e) {
      for (const AddedLine& added : e->added) add(added.text);
    }
    add(lineText(*s, line));
  }
  if (e && insertAt == sectionEnd(*s)) {
    for (const AddedLine& added : e->added) add(added.text);
  }
  return found;
}

QByteArray ProfileFile::bytes() const {
  // Where something was changed or added, in file order; the original bytes in between are
  // copied in one piece each.
  struct Change {
    std::uint32_t line;  // the original line it replaces, or stands before
    int section = 0;     // of added lines: created sections come in the order made
    const QByteArray* rewritten = nullptr;
    const std::vector<AddedLine>* added = nullptr;
  };
  std::vector<Change> changes;
  for (const auto& [line, text] : rewritten_) changes.push_back({line, 0, &text, nullptr});
  for (const auto& [section, edits] : edits_) {
    if (edits.added.empty()) continue;
    changes.push_back({edits.insertAt.value_or(lineCount()), section, nullptr, &edits.added});
  }
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    if (a.line != b.line) return a.line < b.line;
    if ((a.added != nullptr) != (b.added != nullptr)) return a.added != nullptr;  // added lines first
    return a.section < b.section;
  });
  QByteArray out = byteOrderMark_;
  out.reserve(bytes_.size() + 64 * 1024);
  std::uint32_t copiedTo = 0;  // the original lines before this one are in `out`
  const auto copyUpTo = [&](std::uint32_t line) {
    if (line <= copiedTo) return;
    out.append(QByteArrayView(bytes_).sliced(lineStarts_[copiedTo], lineStarts_[line - 1] - lineStarts_[copiedTo]));
    out.append(withoutLineEnd(originalLine(line - 1))).append(lineEnd(line - 1));
    copiedTo = line;
  };
  for (const Change& change : changes) {
    copyUpTo(change.line);
    if (change.rewritten) {
      out.append(*change.rewritten).append(lineEnd(change.line));
      copiedTo = change.line + 1;
    } else {
      for (const AddedLine& added : *change.added) out.append(added.text).append(newline_);
    }
  }
  copyUpTo(lineCount());
  return out;
}

std::optional<QString> ProfileFile::save(const QString& path) const { return writeWholeFile(path, bytes()); }

}  // namespace vkc
