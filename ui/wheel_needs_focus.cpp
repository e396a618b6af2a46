#include "ui/wheel_needs_focus.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWheelEvent>
#include <QWidget>

namespace vkc {
namespace {

class WheelNeedsFocus : public QObject {
 public:
  explicit WheelNeedsFocus(QWidget& input) : QObject(&input), input_(input) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &input_ || event->type() != QEvent::Wheel || input_.hasFocus()) return false;
    // Handed to the page itself rather than left to travel up: whether Qt passes an ignored
    // wheel event on depends on where it came from, and the page must scroll either way.
    if (QAbstractScrollArea* page = enclosingPage()) {
      const auto& wheel = static_cast<const QWheelEvent&>(*event);
      QWidget* viewport = page->viewport();
      QWheelEvent forwarded(viewport->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(),
                            wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(), wheel.modifiers(),
                            wheel.phase(), wheel.inverted(), wheel.source(), wheel.pointingDevice());
      QCoreApplication::sendEvent(viewport, &forwarded);
    }
    return true;
  }

 private:
  QAbstractScrollArea* enclosingPage() const {
    for (QWidget* parent = input_.parentWidget(); parent; parent = parent->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(parent)) return area;
    }
    return nullptr;
  }

  QWidget& input_;
};

bool stepsUnderTheWheel(const QWidget& widget) {
  return qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget) ||
         qobject_cast<const QAbstractSlider*>(&widget);
}

}  // namespace

void wheelOnlyWithFocus(QWidget& widget) {
  if (!stepsUnderTheWheel(widget)) return;
  // Their default policy takes the focus from the wheel too, which would defeat the point.
  widget.setFocusPolicy(Qt::StrongFocus);
  widget.installEventFilter(new WheelNeedsFocus(widget));
}

}  // namespace vkc
