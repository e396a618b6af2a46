#pragma once
// Message boxes and file dialogs shown with Qt, over the main window.

#include "controls/dialogs.h"

class QWidget;

namespace vkc {

class QtDialogs : public Dialogs {
 public:
  // `parent` centres the boxes over the window; it may be null before the window exists.
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  MessageResult showMessage(const MessageBoxRequest& request) override;
  std::optional<QString> chooseFile(const FileDialogRequest& request) override;
  std::optional<std::vector<bool>> reviewTable(const ReviewTable& table) override;

  // "Description (*.a)|*.a|Other (*.b)|*.b" in Qt's form: "Description (*.a);;Other (*.b)".
  static QStringList qtNameFilters(const QString& filter);

 private:
  QWidget* parent_;
};

}  // namespace vkc
