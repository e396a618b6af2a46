// What the real window makes of texts it does not control: controller and file texts shown as
// they are, error descriptions that fit the Monitor page, and a debug box that shows every
// line the debug output keeps.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <memory>

#include "controls/debug_output.h"
#include "errors/error_catalogue.h"
#include "params/binding_table.h"
#include "ui/eliding_label.h"
#include "ui/main_window.h"
#include "ui/qt_dialogs.h"
#include "tests/ui/shipped_controls.h"

namespace vkc {
namespace {

// Looks like markup, and only its blanks tell a plain rendering from a rich one.
const QString kMarkup = QStringLiteral("<b>x</b>  &amp;  <i>y</i>");

class WindowTextTest : public ::testing::Test {
 protected:
  WindowTextTest() {
    test::addShippedControls(model);
    window = std::make_unique<MainWindow>(model, builtInRowCaption);
    window->show();
    QApplication::processEvents();
  }

  // Nested layouts pass a new size up one level per round of events.
  static void settle() {
    for (int round = 0; round < 10; ++round) QApplication::processEvents();
  }

  void showPage(const char* name) {
    auto& tabs = *qobject_cast<QTabWidget*>(window->widget("tabControl1"));
    tabs.setCurrentWidget(window->widget(name));
    QApplication::processEvents();
  }

  ControlModel model;
  std::unique_ptr<MainWindow> window;
};

TEST_F(WindowTextTest, EveryLabelShowsItsTextAsItIs) {
  for (const auto& control : model.all())
    if (control->kind() == ControlKind::Label) control->setText(kMarkup);
  QApplication::processEvents();
  int labels = 0;
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    // Link labels are links by design (their text is escaped into the link); pictures have no text.
    if (label->objectName().startsWith(QLatin1String("linkLabel_")) || !label->pixmap().isNull()) continue;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString() << " "
                                                 << label->text().toStdString();
    ++labels;
  }
  EXPECT_GT(labels, 500);
  // All the characters are there, blanks included: wider than the text without them.
  const auto* status = qobject_cast<QLabel*>(window->widget("label_status"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), kMarkup);
  // It never widens the window; at the window's width this one fits and shows whole.
  EXPECT_EQ(qobject_cast<const ElidingLabel*>(status)->shownText(), kMarkup);
}

TEST_F(WindowTextTest, MessageBoxesShowTheirTextAsItIs) {
  QtDialogs dialogs;
  dialogs.setParent(window.get());
  Qt::TextFormat format = Qt::AutoText;
  QString shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    format = box->textFormat();
    shown = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  dialogs.showMessage({kMarkup, QStringLiteral("Caption"), MessageButtons::OK, MessageIcon::Error, {}});
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown, kMarkup);
}

// The longest descriptions (with their advice line) once made the page wider than the window.
TEST_F(WindowTextTest, ErrorDescriptionsWrapWithinTheMonitorPage) {
  showPage("tabPage_Monitor");
  auto* page = qobject_cast<QScrollArea*>(window->widget("tabPage_Monitor"));
  auto* label = qobject_cast<QLabel*>(window->widget("label_ErrorDescription"));
  ASSERT_TRUE(page && label);
  int longest = 0;
  int longestWidth = 0;
  for (int number = 0; number <= 186; ++number) {
    for (const QString& line : GetErrorText(number).split(QLatin1Char('\n'))) {
      const int width = label->fontMetrics().horizontalAdvance(line);
      if (width > longestWidth) {
        longestWidth = width;
        longest = number;
      }
    }
  }
  for (int number : {longest, 106, 108, 109, 164, 171, 172, 173}) {
    model["label_ErrorDescription"].setText(GetErrorText(number));
    settle();
    EXPECT_FALSE(page->horizontalScrollBar()->isVisible()) << number;
    EXPECT_LE(page->widget()->width(), page->viewport()->width()) << number;
    // Every line is shown, inside its group.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << number;
    const QWidget* group = window->widget("groupBox_MonitorErrorDescription");
    EXPECT_TRUE(group->rect().contains(QRect(label->mapTo(group, QPoint(0, 0)), label->size()))) << number;
  }
}

TEST_F(WindowTextTest, DebugBoxShowsEveryLineTheDebugOutputKeeps) {
  showPage("tabPage_Debug");
  model["checkBox_EnableDebugOutput"].setChecked(true);
  auto* box = qobject_cast<QPlainTextEdit*>(window->widget("textBox_debug"));
  ASSERT_NE(box, nullptr);
  const Control& control = model["textBox_debug"];
  DebugOutput debug(model);
  // Through the first trim of the oldest lines and on.
  for (int i = 0; i < DebugOutput::kMaxLines + 20; ++i) debug.DebugMsg(QStringLiteral("line %1").arg(i));
  debug.DebugMsg(QStringLiteral("two\nlines"));
  EXPECT_EQ(box->toPlainText(), control.text());
  QApplication::processEvents();
  EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());

  // A user who scrolled back to read stays where they are.
  box->verticalScrollBar()->setValue(0);
  debug.DebugMsg(QStringLiteral("later"));
  QApplication::processEvents();
  EXPECT_EQ(box->verticalScrollBar()->value(), 0);
  EXPECT_EQ(box->toPlainText(), control.text());
}

}  // namespace
}  // namespace vkc
