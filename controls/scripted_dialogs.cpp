/*
 * Records message requests and replies from a queue, falling back to a fixed answer when the queue
 * is empty, so no call waits for a person.
 */
#include "controls/scripted_dialogs.h"

namespace vkc {

MessageResult ScriptedDialogs::showMessage(const MessageBoxRequest& request) {
  messages_.push_back(request);
  if (answers_.empty()) return request.buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::OK;
  const MessageResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::optional<QString> ScriptedDialogs::chooseFile(const FileDialogRequest&) { return std::nullopt; }

// Only the record is emptied; answers still queued remain for later boxes.
void ScriptedDialogs::clear() { messages_.clear(); }

}  // namespace vkc
