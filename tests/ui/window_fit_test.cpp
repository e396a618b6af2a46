// The real window offscreen: it opens at its design size, grows with its page area while the
// bottom strip stays pinned below, lands with its title bar on a screen smaller than itself,
// finds any setting and opens its page, explains every bound control in a tooltip that follows
// the limits, and never cuts a status text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <memory>

#include "controls/window_layout.h"
#include "params/binding_table.h"
#include "params/setting_index.h"
#include "params/setting_tooltip.h"
#include "ui/eliding_label.h"
#include "ui/main_window.h"
#include "ui/setting_search_box.h"
#include "tests/ui/shipped_controls.h"
#include "tests/ui/shown_tooltip.h"

namespace vkc {
namespace {

using test::shownToolTip;

// Builds the real window on the shipped control model and puts it in the state before login, but
// leaves showing it to the test. Tests drive it from two sides: through the model, whose changes
// the window takes over, and through the limits map, which the tooltip callback reads. Layout
// results are valid only after events have been processed, hence the processEvents calls after
// show, resize and text changes.
class WindowFitTest : public ::testing::Test {
 protected:
  WindowFitTest() : index(BindingTable::builtIn(), SettingNames{groupCaptions(windowLayout()), {}}) {
    test::addShippedControls(model);
    window = std::make_unique<MainWindow>(model, builtInRowCaption);
    // The callback captures the fixture and looks the limits up on each call, so a test changes a
    // tooltip simply by writing to the map. A row without an entry gets default limits, which read
    // as not yet reported. The C locale keeps the expected numbers independent of the machine's
    // settings.
    window->enableSettingHelp(index, [this](const BindingRow& row) {
      return settingTooltip(row, index.names(), limits.value(row.label), NumberText(QLocale::c()));
    });
    // As the window's load leaves it before login.
    QStringList pages = model[QStringLiteral("tabControl1")].items();
    // Taking a page out of the tab control's items is what closes it; its widgets and its rows in
    // the index remain, so such a setting can still be searched for.
    for (const char* gated : {"tabPage_Debug", "tabPage_ZR", "tabPage_Control"}) pages.removeAll(QString::fromLatin1(gated));
    model[QStringLiteral("tabControl1")].setItems(pages);
  }

  void show() {
    window->show();
    // Lets the pending layout work finish, so that positions and sizes read afterwards are those
    // of the shown window.
    QApplication::processEvents();
  }

  // A widget's rectangle in the window's coordinates.
  QRect inWindow(const char* name) const {
    // The name must belong to a widget of this window, as the result is used without a null check;
    // mapTo also needs the window to be its ancestor.
    QWidget* widget = window->widget(QString::fromLatin1(name));
    return {widget->mapTo(window.get(), QPoint(0, 0)), widget->size()};
  }

  // Precondition: the name is that of a tab control, since the cast result is dereferenced
  // directly.
  QTabWidget& tabs(const char* name) { return *qobject_cast<QTabWidget*>(window->widget(QString::fromLatin1(name))); }
  QString currentPage(const char* tabControl) { return tabs(tabControl).currentWidget()->objectName(); }

  // The strip is whole inside the window and below the tab frame, which does not reach into it.
  void expectStripPinnedBelowTheTabs(const char* when) {
    const QRect client = window->rect();
    const QRect tabFrame = inWindow("tabControl1");
    for (const char* name : {"label_status", "panel_connect", "button_WriteConfig", "button_Reset"}) {
      // Both rectangles are in window coordinates and so can be compared. QRect::bottom() is the
      // last row inside, top + height - 1: a frame from 0 with height 500 ends at 499, and a strip
      // widget starting at 500 passes.
      const QRect rect = inWindow(name);
      EXPECT_TRUE(client.contains(rect)) << when << ": " << name << " is outside the window " << rect.x() << ","
                                         << rect.y() << " " << rect.width() << "x" << rect.height() << " in "
                                         << client.width() << "x" << client.height();
      EXPECT_GE(rect.top(), tabFrame.bottom()) << when << ": " << name << " overlaps the tab frame";
    }
  }

  SettingIndex index;
  QHash<QString, sParLimits> limits;  // what the controller reported, by display label
  ControlModel model;
  std::unique_ptr<MainWindow> window;
};

TEST_F(WindowFitTest, OpensAtItsDesignSizeAndCanBeMaximised) {
  show();
  EXPECT_EQ(window->size(), QSize(MainWindow::kClientWidth, MainWindow::kClientHeight));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  // QWIDGETSIZE_MAX is Qt's value for no upper limit; a fixed or capped size would keep the window
  // from filling the screen.
  EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  expectStripPinnedBelowTheTabs("design size");
  // One line of blocks under the status line.
  EXPECT_LT(inWindow("button_ImportConfig").top(), inWindow("panel_connect").bottom());
}

TEST_F(WindowFitTest, ThePageAreaGrowsAndShrinksWhileTheStripStaysPinned) {
  show();
  // The size at the design dimensions is the baseline for the growth checks further down, so it
  // must be taken before the first resize.
  const int designTabsHeight = inWindow("tabControl1").height();
  const int designTabsWidth = inWindow("tabControl1").width();
  struct Size {
    int width;
    int height;
  };
  for (const Size size : {Size{1500, 950}, Size{700, 480}, Size{MainWindow::kClientWidth, MainWindow::kClientHeight}}) {
    window->resize(size.width, size.height);
    QApplication::processEvents();
    const std::string when = std::to_string(size.width) + "x" + std::to_string(size.height);
    // Qt raises a requested size to the window's minimum. Without this check a larger minimum
    // would go unnoticed and the checks below would run at another size than the one they report.
    ASSERT_EQ(window->size(), QSize(size.width, size.height)) << when;
    expectStripPinnedBelowTheTabs(when.c_str());
    // The strip sits at the foot of the window, whatever its height.
    EXPECT_GE(inWindow("button_WriteConfig").bottom(), window->height() - 40) << when;
  }
  window->resize(1500, 950);
  QApplication::processEvents();
  EXPECT_GT(inWindow("tabControl1").height(), designTabsHeight + 200);
  EXPECT_GT(inWindow("tabControl1").width(), designTabsWidth + 500);
  // The least height still holds the whole strip.
  window->resize(window->minimumWidth(), 10);
  // The requested height of 10 is raised to the window's minimum height, so this checks the strip
  // at the lowest height the window accepts.
  QApplication::processEvents();
  expectStripPinnedBelowTheTabs("least size");
}

TEST_F(WindowFitTest, ChoosingAHitOpensEveryTabLevelScrollsToTheRowAndMarksIt) {
  show();
  SettingSearchBox& box = *window->searchBox();
  EXPECT_TRUE(tabs("tabControl1").isAncestorOf(&box)) << "the box stands in the tab row's corner";
  // The search fills the hit list that choose() indexes, so it has to come first; the front line
  // is hit 0, chosen below.
  const QStringList lines = box.search(QStringLiteral("gpio8 function"));
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.front().contains(QStringLiteral("Advanced → GPIO → GPIO General"))) << lines.front().toStdString();
  box.choose(0);
  QApplication::processEvents();
  // Three tab controls are nested here, and a hit is visible only if each of them has switched to
  // the page on its path.
  EXPECT_EQ(currentPage("tabControl1"), QStringLiteral("tabPage_Advanced"));
  EXPECT_EQ(currentPage("tabControl_Expert"), QStringLiteral("tabPage_GPIO"));
  EXPECT_EQ(currentPage("tabControl_GPIO"), QStringLiteral("tabPage_GPIOGeneral"));

  // A row far down a long page comes into view in a short window.
  window->resize(MainWindow::kClientWidth, 420);
  // The new height must have reached the scroll area before the row is requested, or the scrolling
  // would be worked out for the old viewport.
  QApplication::processEvents();
  ASSERT_TRUE(window->showSetting(QStringLiteral("label_PAR_TEMP2_REGUL_NOM")));
  QApplication::processEvents();
  EXPECT_EQ(currentPage("tabControl1"), QStringLiteral("tabPage_Temp_PID"));
  QWidget* target = window->widget(QStringLiteral("label_PAR_TEMP2_REGUL_NOM"));
  auto* page = qobject_cast<QScrollArea*>(window->widget(QStringLiteral("tabPage_Temp_PID")));
  // Mapping into the viewport takes the scroll position into account, so containment means the
  // whole label is visible now and not merely somewhere on the page.
  const QRect shown(target->mapTo(page->viewport(), QPoint(0, 0)), target->size());
  EXPECT_TRUE(page->viewport()->rect().contains(shown)) << shown.y() << " of " << page->viewport()->height();
  QWidget* mark = window->settingMark();
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->isVisible());
  // geometry() is relative to the parent widget, so these comparisons need the mark, the label and
  // the input to share one parent. The mark has to enclose the caption side and the input alike.
  EXPECT_TRUE(mark->geometry().contains(target->geometry()));
  EXPECT_TRUE(mark->geometry().contains(window->widget(QStringLiteral("textBox_PAR_TEMP2_REGUL_NOM"))->geometry()));
}

TEST_F(WindowFitTest, RowsBehindTheLoginAreNotOpenedAndSaySo) {
  show();
  const QString before = currentPage("tabControl1");
  QString why;
  // A refused row returns false, fills in the reason and leaves the current page alone; the page
  // name saved above proves the last part.
  EXPECT_FALSE(window->showSetting(QStringLiteral("label_PAR_VER_HW_SERNR"), &why));
  EXPECT_TRUE(why.contains(QStringLiteral("login"))) << why.toStdString();
  EXPECT_EQ(currentPage("tabControl1"), before);
  // Chosen from the box, the box says so.
  SettingSearchBox& box = *window->searchBox();
  // The row is still found, because the index is built from the binding table and not from the
  // pages now open. The refusal comes only on choosing it.
  ASSERT_FALSE(box.search(QStringLiteral("label_PAR_VER_HW_SERNR")).isEmpty());
  box.choose(0);
  EXPECT_TRUE(box.placeholderText().contains(QStringLiteral("login"))) << box.placeholderText().toStdString();
  EXPECT_EQ(currentPage("tabControl1"), before);
}

TEST_F(WindowFitTest, BoundControlsExplainThemselvesWithTheLatestLimits) {
  show();
  QWidget* input = window->widget(QStringLiteral("textBox_PAR_TEMP1_REGUL_NOM"));
  QWidget* value = window->widget(QStringLiteral("label_PAR_TEMP1_REGUL_NOM"));
  // Sends the event Qt sends when the pointer rests on a widget. sendEvent returns after the event
  // has been handled, so the text read next is the one made for this request, not an earlier one.
  auto tooltipOf = [](QWidget* widget) {
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &event);
    return widget->toolTip();
  };
  // The limits map is still empty here, which stands for a controller that has not been read.
  const QString unread = tooltipOf(input);
  EXPECT_TRUE(unread.startsWith(QStringLiteral("Target Object Temp\nUnit: °C"))) << unread.toStdString();
  EXPECT_TRUE(unread.contains(QStringLiteral("not read from the controller yet")));
  EXPECT_TRUE(unread.contains(QStringLiteral("Configuration key: label_PAR_TEMP1_REGUL_NOM")));
  EXPECT_EQ(tooltipOf(value), unread);

  // Limits travel as raw words, so the float bounds are converted and the type tells the tooltip
  // how to read them back.
  limits[QStringLiteral("label_PAR_TEMP1_REGUL_NOM")] = {kParTypeFloat, sParLimits::floatToWord(-40.0f),
                                                         sParLimits::floatToWord(150.0f)};
  EXPECT_TRUE(tooltipOf(input).contains(QStringLiteral("Limits: -40 to 150"))) << tooltipOf(input).toStdString();
  // Only the upper bound of the stored entry changes, and the window is not told. The text turns
  // from "-40 to 150" to "-40 to 120" because it is made afresh on each request.
  limits[QStringLiteral("label_PAR_TEMP1_REGUL_NOM")].Max = sParLimits::floatToWord(120.0f);
  EXPECT_TRUE(tooltipOf(input).contains(QStringLiteral("Limits: -40 to 120")));

  // Every row's controls have one, on every page.
  for (const BindingRow& row : BindingTable::builtIn().rows())
    for (const QString& name : {row.label, row.input})
      if (QWidget* widget = name.isEmpty() ? nullptr : window->widget(name))
        EXPECT_TRUE(tooltipOf(widget).contains(QStringLiteral("Configuration key: ") + row.label)) << name.toStdString();
}

TEST_F(WindowFitTest, StatusTextsAreElidedNeverCutAndWhollyInTheirTooltip) {
  show();
  const QString longText = QStringLiteral(
      "Failed at 13:52: CRC error detected in the downloaded file. Please 'Reset TEC' and try again. Flags: 0x13; "
      "and a good deal more text than any window is wide, so that the line must end early");
  model[QStringLiteral("label_status")].setText(longText);
  QApplication::processEvents();
  auto* status = qobject_cast<ElidingLabel*>(window->widget(QStringLiteral("label_status")));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(window->width(), MainWindow::kClientWidth) << "a long status text must not widen the window";
  // U+2026 is the single ellipsis character. Together with the width check below it shows that the
  // text was shortened to fit, not clipped at the edge.
  EXPECT_TRUE(status->shownText().endsWith(QChar(0x2026))) << status->shownText().toStdString();
  EXPECT_LE(status->fontMetrics().horizontalAdvance(status->shownText()), status->contentsRect().width());
  // The tooltip is compared as the reader sees it, since its raw text may hold escapes.
  EXPECT_EQ(shownToolTip(status->toolTip()), longText);
  // A text that looks like markup (a file name from outside) reads as it is.
  const QString markup = QStringLiteral("Import of <b>bold.ini</b> failed: <i>no such file</i>");
  // Set as rich text, this would lose its tags and show "bold.ini" in bold; the comparison below
  // fails if they are not escaped.
  model[QStringLiteral("label_status")].setText(markup);
  QApplication::processEvents();
  EXPECT_EQ(shownToolTip(status->toolTip()), markup);

  // The firmware status has the group's width, so its step texts show whole.
  tabs("tabControl1").setCurrentWidget(window->widget(QStringLiteral("tabPage_Maintenance")));
  // The page is opened before the text is measured, because a page not yet shown may not have its
  // final layout.
  model[QStringLiteral("label_BootloaderStatus")].setText(QStringLiteral("Verify downloaded application..."));
  QApplication::processEvents();
  auto* firmware = qobject_cast<ElidingLabel*>(window->widget(QStringLiteral("label_BootloaderStatus")));
  ASSERT_NE(firmware, nullptr);
  // The three full stops belong to the text itself; equality with the whole string shows that
  // nothing was elided.
  EXPECT_EQ(firmware->shownText(), QStringLiteral("Verify downloaded application..."));
}

TEST_F(WindowFitTest, TheAutoTuningNotesReadInNormalTextWithRoomToRead) {
  show();
  tabs("tabControl1").setCurrentWidget(window->widget(QStringLiteral("tabPage_AutoTuning")));
  QApplication::processEvents();
  auto* notes = qobject_cast<QListWidget*>(window->widget(QStringLiteral("listBox_AutoTuneUsageNotes")));
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->isEnabled()) << "a disabled list is drawn in the faint disabled colour";
  // A widget's palette follows its state, so a disabled list would give the disabled colour here
  // and differ from the application's active text colour.
  EXPECT_EQ(notes->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Active, QPalette::Text));
  // The second entry serves as the measure, so the list must hold at least two.
  const int lineHeight = notes->visualItemRect(notes->item(1)).height();
  // Guards the division below: an entry that is not laid out has height 0.
  ASSERT_GT(lineHeight, 0);
  // Whole lines are counted, as the division drops the remainder: a viewport of 290 pixels with
  // lines of 20 gives 14 and fails, 300 gives 15 and passes.
  EXPECT_GE(notes->viewport()->height() / lineHeight, 15);
  EXPECT_EQ(notes->selectionMode(), QAbstractItemView::NoSelection);
}

}  // namespace
}  // namespace vkc
