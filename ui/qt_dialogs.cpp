/*
 * Answers requests for messages, file choices and table reviews with Qt dialogs over parent_. Each
 * call builds its dialog on the stack, waits in exec() and turns the outcome into the caller's
 * types. A file or review dialog that is not accepted gives std::nullopt.
 */
#include "ui/qt_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "ui/review_dialog.h"

namespace vkc {

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

MessageResult QtDialogs::showMessage(const MessageBoxRequest& request) {
  // Starts with an empty text, so that the real one is set only after the format is plain.
  QMessageBox box(qtIcon(request.icon), request.caption, QString(), QMessageBox::NoButton, parent_);
  // Messages quote file names, file lines and controller texts, which must not format the box.
  box.setTextFormat(Qt::PlainText);
  box.setText(request.text);
  switch (request.buttons) {
    case MessageButtons::OK: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(request.defaultAnswer == MessageResult::Yes ? QMessageBox::Yes : QMessageBox::No);
      break;
    case MessageButtons::OKHelp: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Help); break;
  }
  // The Help button opens its page and leaves the question open, as the user has not answered.
  for (;;) {
    const int answer = box.exec();
    if (answer == QMessageBox::Help) {
      QDesktopServices::openUrl(QUrl(request.helpUrl));
      continue;
    }
    if (answer == QMessageBox::Yes) return MessageResult::Yes;
    // Qt treats the No button as the escape button of a Yes/No box, so closing it without a choice
    // also answers No.
    if (answer == QMessageBox::No) return MessageResult::No;
    return MessageResult::OK;
  }
}

QStringList QtDialogs::qtNameFilters(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList filters;
  // Descriptions and patterns come in pairs; a last part without a partner is dropped, so "A
  // (*.a)|*.a|B" gives only "A (*.a)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    // Qt separates patterns by blanks: "Data|*.a;*.b" becomes "Data (*.a *.b)".
    const QString patterns = QString(parts[i + 1]).replace(';', ' ');
    // Qt reads the patterns from the parentheses; add them when the description lacks them.
    filters << (description.contains('(') ? description : QStringLiteral("%1 (%2)").arg(description, patterns));
  }
  return filters;
}

std::optional<QString> QtDialogs::chooseFile(const FileDialogRequest& request) {
  QFileDialog dialog(parent_);
  dialog.setObjectName(request.dialogName);
  dialog.setAcceptMode(request.mode == FileDialogMode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving may name a new file, while opening accepts only one that exists.
  dialog.setFileMode(request.mode == FileDialogMode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(qtNameFilters(request.filter));
  // Qt adds this suffix to a typed name that has none.
  dialog.setDefaultSuffix(request.defaultExtension);
  if (!request.initialDirectory.isEmpty()) dialog.setDirectory(request.initialDirectory);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

std::optional<std::vector<bool>> QtDialogs::reviewTable(const ReviewTable& table) {
  ReviewDialog dialog(table, parent_);
  // Keeps a cancelled review apart from an accepted one in which no row is ticked.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.ticks();
}

}  // namespace vkc
