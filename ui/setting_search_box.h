#pragma once
// The search box over every bound setting (Ctrl+F): typing lists the hits of the setting
// index under the box; choosing one (click, or Enter for the first) asks the window to open
// it.

#include <QLineEdit>

#include <vector>

class QCompleter;
class QStringListModel;

namespace vkc {

struct BindingRow;
class SettingIndex;

class SettingSearchBox : public QLineEdit {
  Q_OBJECT

 public:
  SettingSearchBox(const SettingIndex& index, QWidget* parent = nullptr);

  // Lists the hits for `query` as the box shows them; returns their lines.
  QStringList search(const QString& query);
  // Chooses the hit in that line of the list (0 is the best).
  void choose(int hit);
  // Shows `text` in the emptied box until the user types again.
  void tell(const QString& text);

 signals:
  // The display label's name of the chosen row.
  void settingChosen(const QString& labelName);

 private:
  const SettingIndex& index_;
  QStringListModel* lines_;
  QCompleter* completer_;
  std::vector<const BindingRow*> hits_;
  QString placeholder_;
};

}  // namespace vkc
