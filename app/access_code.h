#pragma once
// The access code that unlocks the maker-level pages. It is kept as a salted SHA-256 hash in
// the user's settings, never in the clear; the first run stores the default code that way.

#include <QString>

class QIODevice;
class QSettings;

namespace vkc {

class AccessCode {
 public:
  static constexpr const char* kDefaultCode = "plumo";
  // Longer codes are refused: nobody types them blind into the login box.
  static constexpr int kMaxLength = 64;

  // Works on the given settings (the per-user settings file in the program, a temporary one in tests).
  explicit AccessCode(QSettings& settings);

  bool matches(const QString& entered) const;
  // Replaces the stored code (with a fresh salt).
  void change(const QString& newCode);

 private:
  QSettings& settings_;
};

// A new code read from the command line's input, or why it is refused (then `code` is empty).
struct NewAccessCode {
  QString code;
  QString error;
};

// Reads one line of UTF-8 text, without the blanks around it. Refuses an empty code, one of
// more than AccessCode::kMaxLength characters, one that is not valid UTF-8 and one with a
// control character: each could be stored but never typed into the login box. Reads no more
// than a too-long code needs, however long the line is.
NewAccessCode readNewAccessCode(QIODevice& input);

}  // namespace vkc
