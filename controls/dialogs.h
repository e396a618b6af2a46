#pragma once
// Message boxes and file dialogs, behind an interface: the Qt window shows real ones, tests
// script the answers and read what was shown.

#include <QString>

#include <optional>
#include <vector>

#include "controls/review_table.h"

namespace vkc {

enum class MessageButtons { OK, YesNo, OKHelp };
enum class MessageIcon { None, Information, Warning, Error };
enum class MessageResult { OK, Yes, No };

struct MessageBoxRequest {
  QString text;
  QString caption;
  MessageButtons buttons = MessageButtons::OK;
  MessageIcon icon = MessageIcon::None;
  QString helpUrl;  // the page the Help button opens (MessageButtons::OKHelp only)
  // The answer the box takes when nobody is at the window to click, and its focused button. A
  // Yes/No box names the answer that is safe without a person; it is No unless it says Yes.
  MessageResult defaultAnswer = MessageResult::OK;
};

enum class FileDialogMode { Open, Save };

struct FileDialogRequest {
  QString dialogName;  // for example "saveFileDialog_Ini"
  FileDialogMode mode = FileDialogMode::Open;
  QString fileName;    // preset file name
  QString defaultExtension;
  QString filter;      // "Description (*.ext)|*.ext"
  QString initialDirectory;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MessageResult showMessage(const MessageBoxRequest& request) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<QString> chooseFile(const FileDialogRequest& request) = 0;
  // Shows the table with a check box per row; the ticks when the user accepted, nothing when
  // the user cancelled.
  virtual std::optional<std::vector<bool>> reviewTable(const ReviewTable& table) = 0;
};

}  // namespace vkc
