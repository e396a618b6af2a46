#pragma once
// A selection list whose closed box never cuts its choice off mid-letter: a choice wider than
// the box ends in "…" (the open list shows every entry whole). The box is as wide as its
// layout allows, which on a small window is less than its longest entry.

#include <QComboBox>

namespace vkc {

class ElidingComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ElidingComboBox(QWidget* parent = nullptr);

  // The current choice as it is painted at the box's present width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect textRoom(const QStyleOptionComboBox& option) const;
};

}  // namespace vkc
