#include "controls/scripted_dialogs.h"

namespace vkc {

MessageResult ScriptedDialogs::showMessage(const MessageBoxRequest& request) {
  messages_.push_back(request);
  if (answers_.empty()) return request.buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::OK;
  const MessageResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::optional<QString> ScriptedDialogs::chooseFile(const FileDialogRequest& request) {
  fileRequests_.push_back(request);
  if (files_.empty()) return std::nullopt;
  auto path = files_.front();
  files_.pop_front();
  return path;
}

void ScriptedDialogs::clear() {
  messages_.clear();
  fileRequests_.clear();
}

}  // namespace vkc
