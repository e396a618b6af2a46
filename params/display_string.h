#pragma once
// The syntax of a display text: plain text with fields in curly brackets, each holding
// parameter ID;instance;fractional digits;number of digits and optionally ;argument type;
// argument ID (one character), for example "{1000;1;3;6}" or "{1000;2;3;6;1;F}".

#include <QByteArray>

#include <cstddef>

namespace vkc {

// True when the text breaks the syntax. Texts starting with "{ERRMSG}" or "{ERRINF}" are
// the controller's own error texts and always pass.
bool check_DisplayString(const char* text, std::size_t length);
inline bool check_DisplayString(const QByteArray& text) {
  return check_DisplayString(text.constData(), static_cast<std::size_t>(text.size()));
}

}  // namespace vkc
