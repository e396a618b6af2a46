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
  // Answers with the queued ticks (nothing: cancelled); an empty queue accepts the ticks the
  // table came with.
  std::optional<std::vector<bool>> reviewTable(const ReviewTable& table) override;

  // Answers given in order; an empty queue answers OK (Yes for a Yes/No box). File dialogs are
  // cancelled.
  void queueAnswer(MessageResult answer) { answers_.push_back(answer); }

  void queueReview(std::optional<std::vector<bool>> ticks) { reviews_.push_back(std::move(ticks)); }

  const std::vector<MessageBoxRequest>& messages() const { return messages_; }
  const std::vector<ReviewTable>& tables() const { return tables_; }
  void clear();

 private:
  std::deque<MessageResult> answers_;
  std::vector<MessageBoxRequest> messages_;
  std::deque<std::optional<std::vector<bool>>> reviews_;
  std::vector<ReviewTable> tables_;
};

}  // namespace vkc
