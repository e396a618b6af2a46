#pragma once
// A one-line label that never cuts a text off mid-word: when the text is wider than the room
// it has, it ends in "…", and its tooltip always holds the whole text. It asks for no width of
// its own, so a long status text never widens the window.

#include <QLabel>

namespace vkc {

class ElidingLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidingLabel(QWidget* parent = nullptr);

  // The text as it is painted at the label's present width.
  QString shownText() const;

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vkc
