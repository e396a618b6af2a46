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

// The section name of a header line ("[name]"), or nothing for any other line.
std::optional<QByteArray> headerName(const QByteArray& text) {
  const QByteArray trimmed = text.trimmed();
  if (!trimmed.startsWith('[')) return std::nullopt;
  const qsizetype close = trimmed.indexOf(']');
  return trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

// The key of a "key=value" line, or nothing for comments and lines without "=".
std::optional<QByteArray> keyOf(const QByteArray& text) {
  const QByteArray trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('[')) return std::nullopt;
  const qsizetype equals = text.indexOf('=');
  if (equals < 0) return std::nullopt;
  const QByteArray key = text.left(equals).trimmed();
  if (key.isEmpty()) return std::nullopt;
  return key;
}

bool enclosedInQuotes(const QByteArray& text) {
  return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
}

bool isUtf8ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool isValidUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  [[maybe_unused]] const QString decoded = decoder.decode(bytes);
  return !decoder.hasError();
}

bool isAscii(const QByteArray& bytes) {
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

QByteArray ProfileFile::readValue(const QByteArray& lineText) const {
  QByteArray value = lineText.mid(lineText.indexOf('=') + 1).trimmed();
  if (enclosedInQuotes(value)) value = value.mid(1, value.size() - 2);
  return cut(value);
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

ProfileFile::ProfileFile() : newline_(kWindowsNewline), sections_(1) {}

ProfileFile ProfileFile::load(const QString& path, QString* error) {
  // Opened without waiting and read with a bound: the path may name a FIFO, a device or a huge
  // file, and the cycle must not stall on it.
  const FileRead read = readRegularFile(path);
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
  file.newline_.clear();
  qsizetype start = 0;
  if (bytes.startsWith(kUtf8ByteOrderMark)) {
    file.byteOrderMark_ = kUtf8ByteOrderMark;
    start = kUtf8ByteOrderMark.size();
  }
  const QByteArray content = bytes.mid(start);
  if ((!file.byteOrderMark_.isEmpty() || !isAscii(content)) && isValidUtf8(content)) {
    file.encoding_ = TextEncoding::Utf8;
  }
  qsizetype lineStart = start;
  for (qsizetype i = start; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\n' && c != '\r') continue;
    const qsizetype endingSize = (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    file.addLine(bytes.mid(lineStart, i - lineStart), bytes.mid(i, endingSize));
    i += endingSize - 1;
    lineStart = i + 1;
  }
  if (lineStart < bytes.size()) file.addLine(bytes.mid(lineStart), QByteArray());
  if (file.newline_.isEmpty()) file.newline_ = kWindowsNewline;
  return file;
}

void ProfileFile::addLine(QByteArray text, QByteArray ending) {
  if (newline_.isEmpty()) newline_ = ending;
  if (const auto name = headerName(text)) {
    // A repeated section keeps its lines, but reads and writes go to the first one.
    if (!sectionIndex_.contains(lower(*name))) sectionIndex_.insert(lower(*name), static_cast<int>(sections_.size()));
    sections_.emplace_back();
  }
  Section& section = sections_.back();
  if (const auto key = keyOf(text)) {
    const QByteArray name = key->toLower();
    if (!section.keyLine.contains(name)) section.keyLine.insert(name, static_cast<int>(section.lines.size()));
  }
  section.lines.push_back({std::move(text), std::move(ending)});
}

const ProfileFile::Line* ProfileFile::keyLine(const QByteArray& section, const QByteArray& key) const {
  const auto found = sectionIndex_.constFind(lower(section));
  if (found == sectionIndex_.cend()) return nullptr;
  const Section& s = sections_[static_cast<std::size_t>(*found)];
  const auto line = s.keyLine.constFind(lower(key));
  return line == s.keyLine.cend() ? nullptr : &s.lines[static_cast<std::size_t>(*line)];
}

std::optional<QByteArray> ProfileFile::value(const QByteArray& section, const QByteArray& key) const {
  const Line* line = keyLine(section, key);
  if (!line) return std::nullopt;
  return readValue(line->text);
}

QByteArray ProfileFile::getString(const QByteArray& section, const QByteArray& key,
                                  const QByteArray& fallback) const {
  return value(section, key).value_or(cut(fallback));
}

ProfileFile::Section& ProfileFile::sectionFor(const QByteArray& section) {
  const auto found = sectionIndex_.constFind(lower(section));
  if (found != sectionIndex_.cend()) return sections_[static_cast<std::size_t>(*found)];
  for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
    if (s->lines.empty()) continue;
    if (s->lines.back().ending.isEmpty()) s->lines.back().ending = newline_;
    break;
  }
  sectionIndex_.insert(lower(section), static_cast<int>(sections_.size()));
  Section& created = sections_.emplace_back();
  created.lines.push_back({'[' + section.trimmed() + ']', newline_});
  return created;
}

void ProfileFile::writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  QByteArray clean = cut(value);
  clean.replace('\r', ' ').replace('\n', ' ');
  const bool quoted = !clean.isEmpty() && (isBlank(clean.front()) || isBlank(clean.back()) || enclosedInQuotes(clean));
  const QByteArray written = quoted ? '"' + clean + '"' : clean;

  Section& s = sectionFor(section);
  const auto existing = s.keyLine.constFind(lower(key));
  if (existing != s.keyLine.cend()) {
    Line& line = s.lines[static_cast<std::size_t>(*existing)];
    // An unchanged value keeps its line as it was, blanks and quotes included.
    if (readValue(line.text) != clean) line.text = line.text.left(line.text.indexOf('=') + 1) + written;
    return;
  }
  // After the section's last non-blank line: the keys before it keep their places, only
  // blank lines move down.
  std::size_t at = s.lines.size();
  while (at > 0 && s.lines[at - 1].text.trimmed().isEmpty()) --at;
  if (at > 0 && s.lines[at - 1].ending.isEmpty()) s.lines[at - 1].ending = newline_;
  s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at), Line{key.trimmed() + '=' + written, newline_});
  s.keyLine.insert(lower(key), static_cast<int>(at));
}

QList<QByteArray> ProfileFile::keys(const QByteArray& section) const {
  QList<QByteArray> found;
  const auto index = sectionIndex_.constFind(lower(section));
  if (index == sectionIndex_.cend()) return found;
  for (const Line& line : sections_[static_cast<std::size_t>(*index)].lines) {
    if (const auto key = keyOf(line.text)) found.append(*key);
  }
  return found;
}

QByteArray ProfileFile::bytes() const {
  QByteArray out = byteOrderMark_;
  for (const Section& section : sections_) {
    for (const Line& line : section.lines) out += line.text + line.ending;
  }
  return out;
}

std::optional<QString> ProfileFile::save(const QString& path) const { return writeWholeFile(path, bytes()); }

}  // namespace vkc
