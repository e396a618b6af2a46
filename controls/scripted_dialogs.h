#pragma once
// Dialogs for tests: records every request and answers from queued replies.

#include <QString>

#include <deque>
#include <vector>

#include "controls/dialogs.h"

namespace vkc {

class ScriptedDialogs : public Dialogs {
 public:
  MessageResult showMessage(const MessageBoxRequest& request) override;
  std::optional<QString> chooseFile(const FileDialogRequest& request) override;

  // Answers given in order; an empty queue answers OK (Yes for a Yes/No box) or cancels a file dialog.
  void queueAnswer(MessageResult answer) { answers_.push_back(answer); }
  void queueFile(std::optional<QString> path) { files_.push_back(std::move(path)); }

  const std::vector<MessageBoxRequest>& messages() const { return messages_; }
  const std::vector<FileDialogRequest>& fileRequests() const { return fileRequests_; }
  void clear();

 private:
  std::deque<MessageResult> answers_;
  std::deque<std::optional<QString>> files_;
  std::vector<MessageBoxRequest> messages_;
  std::vector<FileDialogRequest> fileRequests_;
};

}  // namespace vkc
