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
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "files/key_index.h"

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
  // `missing`, when given, says whether nothing was at the path.
  static ProfileFile load(const QString& path, QString* error = nullptr, bool* missing = nullptr);
  // `bytes` of less than 2 GiB (a loaded file holds at most 16 MiB).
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

  // Why this loaded file is no configuration at all, or nothing: one holding a NUL byte is binary
  // data, and one without a single "key=value" line (its key free of control characters) has
  // nothing to import.
  std::optional<QString> notAConfiguration() const;

  // The keys of `section` as written in the file, in file order.
  QList<QByteArray> keys(const QByteArray& section) const;

  QByteArray bytes() const;
  // Replaces the file at `path` with this content at once (see writeWholeFile).
  std::optional<QString> save(const QString& path) const;

 private:
  // The loaded file is kept once, as read: line i is lineStarts_[i] up to lineStarts_[i + 1],
  // its line end included, and section i starts at line sectionStarts_[i] (section 0 holds the
  // lines before the first header). Only lines that are written are held as text of their own;
  // a section's key index is built the first time one of its keys is read or written. So a
  // large file of other sections costs little more than its bytes and the line split.
  static constexpr std::uint32_t kAddedLine = 0x80000000u;  // a reference into Edits::added

  struct AddedLine {
    QByteArray text;  // without its line end: newline_ follows
    QByteArray key;   // as written
  };
  // What reads and writes have made of one section.
  struct Edits {
    KeyIndex index;
    std::optional<std::uint32_t> insertAt;  // original line the added lines stand before
    std::vector<AddedLine> added;           // a created section's header first
  };

  std::uint32_t lineCount() const { return static_cast<std::uint32_t>(lineStarts_.size() - 1); }
  std::uint32_t sectionEnd(int section) const;
  QByteArrayView originalLine(std::uint32_t line) const;  // with its line end
  QByteArrayView lineEnd(std::uint32_t line) const;       // as it is written back
  QByteArrayView lineText(int section, std::uint32_t ref) const;
  QByteArrayView keyAt(int section, std::uint32_t ref) const;
  std::optional<int> findSection(const QByteArray& section) const;
  Edits& editsOf(int section) const;
  std::optional<std::uint32_t> findKey(int section, const QByteArray& key) const;
  int sectionFor(const QByteArray& section);
  void endLastLine();

  QByteArray cut(const QByteArray& value) const;
  QByteArray readValue(QByteArrayView lineText) const;

  TextEncoding encoding_ = TextEncoding::Latin1;
  QByteArray byteOrderMark_;
  QByteArray newline_;
  QByteArray bytes_;
  std::vector<std::uint32_t> lineStarts_{0};  // the last entry is the end of the bytes
  std::vector<std::uint32_t> sectionStarts_{0};
  std::unordered_map<std::uint32_t, QByteArray> rewritten_;  // original line -> text without its line end
  bool lastLineEnded_ = false;  // the file's last line had no line end and was given one
  mutable std::unordered_map<int, Edits> edits_;
  mutable QHash<QByteArray, int> sectionIndex_;  // lower-case name -> index, or -1 for none
};

}  // namespace vkc
