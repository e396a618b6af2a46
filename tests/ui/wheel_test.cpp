// The mouse wheel in the real window (offscreen): over an input without the keyboard focus it
// scrolls the page and changes no setting; once a click or Tab has given the input the focus,
// the wheel steps through its entries as usual.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <memory>

#include "ui/main_window.h"
#include "tests/ui/shipped_controls.h"

namespace vkc {
namespace {

class WheelTest : public ::testing::Test {
 protected:
  WheelTest() {
    test::addShippedControls(model);
    window = std::make_unique<MainWindow>(model, [](const QString&) { return QString(); });
    // Low enough that the page scrolls.
    window->resize(1000, 320);
    window->show();
    auto& tabs = *qobject_cast<QTabWidget*>(window->widget("tabControl1"));
    tabs.setCurrentWidget(window->widget("tabPage_Settings"));
    for (int round = 0; round < 10; ++round) QApplication::processEvents();
    page = qobject_cast<QScrollArea*>(window->widget("tabPage_Settings"));
  }

  // A combo box with entries to step to, in view while the page is at its top.
  QComboBox* comboInView() const {
    const QRect view = page->viewport()->rect();
    for (QComboBox* combo : page->findChildren<QComboBox*>()) {
      if (!combo->isVisible() || combo->count() < 2 || combo->currentIndex() + 1 >= combo->count()) continue;
      const QRect where(combo->mapTo(page->viewport(), QPoint(0, 0)), combo->size());
      if (view.contains(where)) return combo;
    }
    return nullptr;
  }

  // One notch towards the user (down the page).
  static void wheelDown(QWidget& target) {
    const QPointF at = QRectF(target.rect()).center();
    QWheelEvent event(at, target.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
  }

  ControlModel model;
  std::unique_ptr<MainWindow> window;
  QScrollArea* page = nullptr;
};

TEST_F(WheelTest, WithoutFocusTheWheelScrollsThePageAndChangesNothing) {
  ASSERT_NE(page, nullptr);
  ASSERT_GT(page->verticalScrollBar()->maximum(), 0) << "the page must scroll for this test";
  page->verticalScrollBar()->setValue(0);
  QComboBox* combo = comboInView();
  ASSERT_NE(combo, nullptr);
  Control& control = model[combo->objectName()];
  const int index = combo->currentIndex();
  const int selected = control.selectedIndex();

  wheelDown(*combo);
  EXPECT_EQ(combo->currentIndex(), index);
  EXPECT_EQ(control.selectedIndex(), selected);
  EXPECT_FALSE(combo->hasFocus());
  EXPECT_GT(page->verticalScrollBar()->value(), 0);

  // Focus by Tab (a click gives it the same way): now the wheel is the input's.
  page->verticalScrollBar()->setValue(0);
  window->activateWindow();
  combo->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(combo->hasFocus());
  wheelDown(*combo);
  EXPECT_EQ(combo->currentIndex(), index + 1);
  EXPECT_EQ(control.selectedIndex(), index + 1);
  EXPECT_EQ(page->verticalScrollBar()->value(), 0);
}

// The focus never comes from the wheel, or the first notch would hand the next ones to the input.
TEST_F(WheelTest, NoInputTakesTheFocusFromTheWheel) {
  for (QComboBox* combo : window->findChildren<QComboBox*>()) {
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus) << combo->objectName().toStdString();
  }
}

}  // namespace
}  // namespace vkc
