#include "journal/outcome_events.h"

#include <QObject>

#include <algorithm>
#include <memory>

#include "controls/control.h"
#include "controls/message_log.h"

namespace vkc {
namespace {

// Calls `take` with the label's text each time that text changes (not for its colour or tag).
template <typename Take>
void onNewText(Control& label, Take take) {
  auto shown = std::make_shared<QString>(label.text());
  QObject::connect(&label, &Control::changed, &label, [&label, shown, take] {
    if (label.text() == *shown) return;
    *shown = label.text();
    take(*shown);
  });
}

}  // namespace

void recordProgressOutcomes(Control& label, const QString& what, MessageLog& messages) {
  onNewText(label, [&messages, what](const QString& text) {
    if (text.isEmpty() || text.endsWith(QStringLiteral("..."))) return;
    messages.recordEvent(what + QStringLiteral(": ") + text);
  });
}

void recordStatusOutcomes(Control& label, const QString& what, std::vector<QString> outcomes, MessageLog& messages) {
  onNewText(label, [&messages, what, outcomes = std::move(outcomes)](const QString& text) {
    if (std::find(outcomes.begin(), outcomes.end(), text) == outcomes.end()) return;
    messages.recordEvent(what + QStringLiteral(": ") + text);
  });
}

}  // namespace vkc
