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

  // Answers given in order; an empty queue answers OK (Yes for a Yes/No box). File dialogs are
  // cancelled.
  void queueAnswer(MessageResult answer) { answers_.push_back(answer); }

  const std::vector<MessageBoxRequest>& messages() const { return messages_; }
  void clear();

 private:
  std::deque<MessageResult> answers_;
  std::vector<MessageBoxRequest> messages_;
};

}  // namespace vkc
