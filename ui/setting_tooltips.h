#pragma once
// Tooltips of the bound controls, built at the moment one is shown: the limits in them come
// from the controller and change when they are read again, so a text fixed when the window
// was built would soon be wrong.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace vkc {

struct BindingRow;

class SettingTooltips : public QObject {
  Q_OBJECT

 public:
  using TextOf = std::function<QString(const BindingRow&)>;

  SettingTooltips(TextOf text, QObject* parent = nullptr);

  void attach(QWidget& widget, const BindingRow& row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TextOf text_;
  QHash<QObject*, const BindingRow*> rows_;
};

}  // namespace vkc
