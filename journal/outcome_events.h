#pragma once
// The outcomes of long operations that end on a page's status label rather than in a box (a
// lookup-table download, an auto tuning) go into the event list too: a person who was on
// another page, or away, still finds how the run ended and when.

#include <QString>

#include <vector>

namespace vkc {

class Control;
class MessageLog;

// Every text `label` takes that is not a passing progress text (empty, or ending with "...")
// is recorded in `messages` as "<what>: <text>".
void recordProgressOutcomes(Control& label, const QString& what, MessageLog& messages);

// Of the texts `label` takes, those in `outcomes` are recorded as "<what>: <text>".
void recordStatusOutcomes(Control& label, const QString& what, std::vector<QString> outcomes, MessageLog& messages);

}  // namespace vkc
