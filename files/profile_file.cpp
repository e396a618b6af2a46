#include "files/profile_file.h"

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

QByteArray readValue(const QByteArray& lineText) {
  QByteArray value = lineText.mid(lineText.indexOf('=') + 1).trimmed();
  if (enclosedInQuotes(value)) value = value.mid(1, value.size() - 2);
  return value.left(ProfileFile::kMaxValueLength);
}

}  // namespace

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
  return value(section, key).value_or(fallback.left(kMaxValueLength));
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
  QByteArray clean = value.left(kMaxValueLength);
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
