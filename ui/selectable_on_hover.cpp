/*
 * Makes a label's text selectable while the mouse is over it, through an event filter that is the
 * label's child and is deleted with it.
 */
#include "ui/selectable_on_hover.h"

#include <QEvent>
#include <QLabel>

namespace vkc {
namespace {

class SelectableOnHover : public QObject {
 public:
  explicit SelectableOnHover(QLabel& label) : QObject(&label), label_(label) {}

  // Text still selected on leaving keeps the label selectable, so the selection survives.
  // Returning false passes every event on to the label.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &label_) return false;
    if (event->type() == QEvent::Enter) {
      label_.setTextInteractionFlags(Qt::TextSelectableByMouse);
    } else if (event->type() == QEvent::Leave && !label_.hasSelectedText()) {
      label_.setTextInteractionFlags(Qt::NoTextInteraction);
    }
    return false;
  }

 private:
  QLabel& label_;
};

}  // namespace

void makeSelectableOnHover(QLabel& label) {
  label.setTextInteractionFlags(Qt::NoTextInteraction);
  label.installEventFilter(new SelectableOnHover(label));
}

}  // namespace vkc
