#pragma once
// A profile (INI) file with the semantics of the classic 8-bit profile functions, held in
// memory: the file is read and parsed once, any number of keys are read and written, and the
// result is written back once.
//
// - Section and key names match without regard to case (first occurrence wins).
// - A read value is trimmed of blanks, loses one pair of enclosing quotes and is cut to fit
//   the classic 120-byte buffer (119 characters and the terminating zero).
// - Writing a key replaces its value in place; every other line, comment, blank line, key and
//   section stays byte for byte as it was, each line with its own line end. A new key goes
//   after the last non-blank line of its section, a new section at the end of the file, with
//   the line end the file uses (CR LF for a new file).
// - Text encoding: a file that is valid UTF-8 and holds non-ASCII characters (or starts with
//   the UTF-8 byte-order mark) is UTF-8, any other file 8-bit Latin-1, one byte per character
//   as the controller stores its display texts; a new file is Latin-1. Values are written back
//   in the file's own encoding, so a file keeps the encoding, byte-order mark and line ends it
//   came with. UTF-16 files are refused: read as 8-bit text they hold no key at all.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace vkc {

enum class TextEncoding { Latin1, Utf8 };

class ProfileFile {
 public:
  static constexpr int kValueBufferSize = 120;
  // In characters of the file's encoding (a UTF-8 character is never split).
  static constexpr int kMaxValueLength = kValueBufferSize - 1;

  // An empty file.
  ProfileFile();

  // The file at `path`. A file that does not exist reads as empty (saving creates it); a file
  // that cannot be read, or is UTF-16 text, reads as empty too, and `error` says why.
  static ProfileFile load(const QString& path, QString* error = nullptr);
  static ProfileFile parse(const QByteArray& bytes);
  // Why `bytes` are no profile file this class can read and write back (UTF-16 text), or nothing.
  static std::optional<QString> refusal(const QByteArray& bytes);

  TextEncoding encoding() const { return encoding_; }
  // A value's bytes as text, and text as a value's bytes in the file's encoding; nothing when
  // the encoding cannot hold a character (above 255 in a Latin-1 file).
  QString decode(const QByteArray& bytes) const;
  std::optional<QByteArray> encode(const QString& text) const;

  // The value of `key` in `section` as the classic read gives it, or nothing when the key is
  // not there.
  std::optional<QByteArray> value(const QByteArray& section, const QByteArray& key) const;
  // The classic read: the value, or `fallback` when the key is not there.
  QByteArray getString(const QByteArray& section, const QByteArray& key, const QByteArray& fallback) const;

  // The classic write: sets `key` in `section`, creating either when missing. The value is
  // cut to 119 characters; line breaks in it become blanks, and a value that the read would
  // trim or unquote is written in quotes, so that it reads back as written.
  void writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value);

  // The keys of `section` as written in the file, in file order.
  QList<QByteArray> keys(const QByteArray& section) const;

  QByteArray bytes() const;
  // Replaces the file at `path` with this content at once (see writeWholeFile).
  std::optional<QString> save(const QString& path) const;

 private:
  struct Line {
    QByteArray text;    // without its line end
    QByteArray ending;  // "\r\n", "\n", "\r" or empty for a last line without one
  };
  struct Section {
    std::vector<Line> lines;  // the header first, except for the part before the first header
    QHash<QByteArray, int> keyLine;  // lower-case key -> index into lines (first occurrence)
  };

  void addLine(QByteArray text, QByteArray ending);
  const Line* keyLine(const QByteArray& section, const QByteArray& key) const;
  Section& sectionFor(const QByteArray& section);

  QByteArray cut(const QByteArray& value) const;
  QByteArray readValue(const QByteArray& lineText) const;

  TextEncoding encoding_ = TextEncoding::Latin1;
  QByteArray byteOrderMark_;
  QByteArray newline_;
  std::vector<Section> sections_;           // [0] holds the lines before the first header
  QHash<QByteArray, int> sectionIndex_;     // lower-case name -> index (first occurrence)
};

}  // namespace vkc
