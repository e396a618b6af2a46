#pragma once
// The access code that unlocks the maker-level pages. It is kept as a salted SHA-256 hash in
// the user's settings, never in the clear; the first run stores the default code that way.

#include <QString>

class QSettings;

namespace vkc {

class AccessCode {
 public:
  static constexpr const char* kDefaultCode = "plumo";

  // Works on the given settings (the per-user settings file in the program, a temporary one in tests).
  explicit AccessCode(QSettings& settings);

  bool matches(const QString& entered) const;
  // Replaces the stored code (with a fresh salt).
  void change(const QString& newCode);

 private:
  QSettings& settings_;
};

}  // namespace vkc
