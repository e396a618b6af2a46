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

std::optional<std::vector<bool>> ScriptedDialogs::reviewTable(const ReviewTable& table) {
  tables_.push_back(table);
  if (reviews_.empty()) {
    std::vector<bool> ticks;
    for (const ReviewTableRow& row : table.rows) ticks.push_back(row.ticked);
    return ticks;
  }
  std::optional<std::vector<bool>> answer = reviews_.front();
  reviews_.pop_front();
  return answer;
}

void ScriptedDialogs::clear() {
  messages_.clear();
  tables_.clear();
}

}  // namespace vkc
