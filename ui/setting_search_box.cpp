/*
 * Turns typed text into a list of matching settings, and a pick from that list into a signal. Each
 * search replaces hits_ and the popup's lines together and in the same order, so a line number in
 * the popup is also an index into hits_. The index is held by reference and its rows by pointer,
 * so both must outlive their use here.
 */
#include "ui/setting_search_box.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>

#include "params/setting_index.h"

namespace vkc {

SettingSearchBox::SettingSearchBox(const SettingIndex& index, QWidget* parent)
    : QLineEdit(parent), index_(index), lines_(new QStringListModel(this)), completer_(new QCompleter(this)) {
  setObjectName(QStringLiteral("lineEdit_FindSetting"));
  placeholder_ = QStringLiteral("Find setting (Ctrl+F)");
  setPlaceholderText(placeholder_);
  setClearButtonEnabled(true);
  setToolTip(QStringLiteral("Find a setting by its caption, configuration key, parameter number or remote name"));
  completer_->setModel(lines_);
  // The index has already chosen and ordered the hits; the completer only shows them.
  completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  completer_->setMaxVisibleItems(15);
  // Attached with setWidget, not QLineEdit::setCompleter, so the completer does not write the
  // chosen line into the box.
  completer_->setWidget(this);
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    setPlaceholderText(placeholder_);
    if (search(text).isEmpty()) completer_->popup()->hide();
    else completer_->complete();
  });
  connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
          [this](const QModelIndex& line) { choose(line.row()); });
  connect(this, &QLineEdit::returnPressed, this, [this] {
    if (completer_->popup()->isVisible()) return;  // the list's own Enter chooses its line
    if (hits_.empty()) search(text());
    choose(0);
  });
}

QStringList SettingSearchBox::search(const QString& query) {
  hits_ = index_.find(query);
  QStringList lines;
  for (const BindingRow* row : hits_) lines << index_.hitText(*row);
  lines_->setStringList(lines);
  return lines;
}

// clear() does not emit textEdited, so the handler that restores the usual placeholder waits for
// the next typing.
void SettingSearchBox::tell(const QString& text) {
  clear();
  setPlaceholderText(text);
}

void SettingSearchBox::choose(int hit) {
  // Enter asks for hit 0 even when nothing was found; that request ends here.
  if (hit < 0 || static_cast<std::size_t>(hit) >= hits_.size()) return;
  completer_->popup()->hide();
  emit settingChosen(hits_[static_cast<std::size_t>(hit)]->label);
}

}  // namespace vkc
