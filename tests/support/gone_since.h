#pragma once
// While the controller is gone, the status line names since when before any other text:
// "Controller gone since 13:52:10 — <text>".

#include <QRegularExpression>
#include <QString>

namespace vkc::test {

// True when `status` is `text` after since when the controller is gone.
inline bool showsGoneSinceThen(const QString& status, const QString& text) {
  const QRegularExpression shown(QStringLiteral("^Controller gone since \\d\\d:\\d\\d:\\d\\d \u2014 ") +
                                 QRegularExpression::escape(text) + QLatin1Char('$'));
  return shown.match(status).hasMatch();
}

}  // namespace vkc::test
