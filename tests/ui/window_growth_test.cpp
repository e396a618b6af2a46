// The real window offscreen at its design size and enlarged: lists follow the window's width,
// the bottom strip's quick values hold the widest values their ranges allow in the user's
// number format, long hints wrap instead of widening their page, and texts from outside show
// in tooltips exactly as they are.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>
#include <vector>

#include "controls/window_layout.h"
#include "params/binding_table.h"
#include "params/number_text.h"
#include "tests/ui/shipped_controls.h"
#include "tests/ui/shown_tooltip.h"
#include "ui/eliding_combo_box.h"
#include "ui/eliding_label.h"
#include "ui/main_window.h"

namespace vkc {
namespace {

using test::shownToolTip;

// Builds the window after the test has chosen its locale, so that number widths follow it.
class WindowGrowthTest : public ::testing::Test {
 protected:
  ~WindowGrowthTest() override {
    window.reset();
    QLocale::setDefault(QLocale::c());
  }

  void build(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates)) {
    window.reset();
    QLocale::setDefault(locale);
    model = std::make_unique<ControlModel>();
    test::addShippedControls(*model);
    window = std::make_unique<MainWindow>(*model, builtInRowCaption);
    window->show();
    settle();
  }

  void resize(int width, int height) {
    window->resize(width, height);
    settle();
  }

  // A changed text makes every layout from its group up to the page compute again, one level
  // per pass of posted events: as many passes as the window has levels.
  static void settle() {
    for (int pass = 0; pass < 16; ++pass) QApplication::processEvents();
  }

  void open(const char* page) {
    auto* tabs = qobject_cast<QTabWidget*>(window->widget(QStringLiteral("tabControl1")));
    tabs->setCurrentWidget(window->widget(QString::fromLatin1(page)));
    settle();
  }

  template <typename T>
  T* widget(const char* name) const {
    return qobject_cast<T*>(window->widget(QString::fromLatin1(name)));
  }

  Control& control(const char* name) { return (*model)[QString::fromLatin1(name)]; }

  std::unique_ptr<ControlModel> model;
  std::unique_ptr<MainWindow> window;
};

TEST_F(WindowGrowthTest, ListsWithLongLinesTakeTheWidthTheWindowGains) {
  build();
  const struct {
    const char* page;
    const char* list;
  } lists[] = {{"tabPage_Events", "listBox_Events"}, {"tabPage_Control", "listBox_QueryResult"}};
  const QStringList pages = control("tabControl1").items();
  for (const auto& c : lists) {
    resize(MainWindow::kClientWidth, MainWindow::kClientHeight);
    open(c.page);
    QWidget* list = window->widget(QString::fromLatin1(c.list));
    ASSERT_NE(list, nullptr) << c.list;
    const int designWidth = list->width();
    resize(1600, 1000);
    const int gained = 1600 - MainWindow::kClientWidth;
    // Every pixel the window gains goes to the list, but for rounding in the layouts.
    EXPECT_GE(list->width(), designWidth + gained - 10) << c.list << ": " << designWidth << " -> " << list->width();
    const QRect inPage(list->mapTo(window->widget(QString::fromLatin1(c.page)), QPoint(0, 0)), list->size());
    EXPECT_LE(inPage.right(), window->widget(QString::fromLatin1(c.page))->width()) << c.list;
  }
}

// The charts and the event list have no height of their own: what the window gains is theirs.
TEST_F(WindowGrowthTest, ChartsAndTheEventListTakeTheHeightTheWindowGains) {
  build();
  const struct {
    const char* page;
    const char* widget;
  } tall[] = {{"tabPage_Events", "listBox_Events"}, {"tabPage_Chart", "chart1"}, {"tabPage_FastChart", "chart2"}};
  for (const auto& c : tall) {
    resize(MainWindow::kClientWidth, MainWindow::kClientHeight);
    open(c.page);
    QWidget* shown = window->widget(QString::fromLatin1(c.widget));
    ASSERT_NE(shown, nullptr) << c.widget;
    const int designHeight = shown->height();
    resize(MainWindow::kClientWidth, 1000);
    EXPECT_GE(shown->height(), designHeight + (1000 - MainWindow::kClientHeight) - 10)
        << c.widget << ": " << designHeight << " -> " << shown->height();
  }
}

TEST_F(WindowGrowthTest, EventsFillTheirColumnsAndALongOneEndsInAnEllipsisWithTheWholeLineInItsTooltip) {
  build();
  open("tabPage_Events");
  auto* list = widget<QTreeWidget>("listBox_Events");
  ASSERT_NE(list, nullptr);
  const QString shortLine = QStringLiteral("2027-01-04 13:52:10  Link lost at 13:52:10");
  const QString markup = QStringLiteral("2027-01-04 13:53:00  Import of <b>bold.ini</b> failed");
  const QString longLine = QStringLiteral("2027-01-04 13:54:00  Write Config: ") +
                           QStringLiteral("12 written, 1 limited (CH2 Target Object Temp 500 → 400), ").repeated(6);
  control("listBox_Events").setItems({shortLine, markup, longLine});
  settle();

  ASSERT_EQ(list->columnCount(), 2);
  EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Time"));
  EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Event"));
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("2027-01-04 13:52:10"));
  EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Link lost at 13:52:10"));
  EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Import of <b>bold.ini</b> failed"));

  for (const auto& [width, height] : {std::pair{MainWindow::kClientWidth, MainWindow::kClientHeight}, {1600, 1000}}) {
    resize(width, height);
    const std::string when = std::to_string(width);
    // The time column holds its text whole and the event column the rest of the width: the
    // list never scrolls sideways.
    const QFontMetrics metrics = list->fontMetrics();
    EXPECT_GE(list->header()->sectionSize(0), metrics.horizontalAdvance(QStringLiteral("2027-01-04 13:52:10"))) << when;
    EXPECT_EQ(list->header()->sectionSize(0) + list->header()->sectionSize(1), list->viewport()->width()) << when;
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << when;
    const QRect cell = list->visualItemRect(list->topLevelItem(2));
    EXPECT_LE(cell.right(), list->viewport()->width()) << when;
    EXPECT_GT(metrics.horizontalAdvance(list->topLevelItem(2)->text(1)), list->header()->sectionSize(1)) << when;
    EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
  }
  for (int row = 0; row < 3; ++row) {
    const QString line = control("listBox_Events").items()[row];
    for (int column = 0; column < 2; ++column)
      EXPECT_EQ(shownToolTip(list->topLevelItem(row)->toolTip(column)), line) << row << "/" << column;
  }
}

TEST_F(WindowGrowthTest, TheNewestEventStaysInViewAlsoOnceTheOldestAreDroppedUnlessTheReaderScrolledBack) {
  build();
  open("tabPage_Events");
  auto* list = widget<QTreeWidget>("listBox_Events");
  ASSERT_NE(list, nullptr);
  QStringList lines;
  for (int i = 1; i <= 1000; ++i) lines << QStringLiteral("2027-01-04 13:52:10  event %1").arg(i);
  control("listBox_Events").setItems(lines);
  settle();
  auto newestInView = [&] {
    const QRect last = list->visualItemRect(list->topLevelItem(list->topLevelItemCount() - 1));
    return list->viewport()->rect().contains(last);
  };
  EXPECT_TRUE(newestInView());

  // The list is full: the next event drops the oldest, so the lines are not merely appended.
  lines.removeFirst();
  lines << QStringLiteral("2027-01-04 13:52:11  event 1001");
  control("listBox_Events").setItems(lines);
  settle();
  EXPECT_TRUE(newestInView());

  list->verticalScrollBar()->setValue(0);
  lines.removeFirst();
  lines << QStringLiteral("2027-01-04 13:52:12  event 1002");
  control("listBox_Events").setItems(lines);
  settle();
  EXPECT_EQ(list->verticalScrollBar()->value(), 0) << "a reader who scrolled back keeps the place";
}

// The widest values the controller's ranges allow (object temperature -300 to 1000 °C with
// three decimals, current and voltage ±100 with two), as the locale writes them, and texts
// with the typographic minus.
TEST_F(WindowGrowthTest, QuickValuesHoldTheirWidestValuesInTheUsersNumberFormat) {
  const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                             QLocale(QLocale::Swedish, QLocale::Sweden)};
  for (const QLocale& locale : locales) {
    build(locale);
    const NumberText numbers(locale);
    const QString minus = QString(QChar(0x2212));
    const struct {
      const char* label;
      QStringList texts;
    } values[] = {
        {"label_Bar_ObjectTemp1", {numbers.fixed(-300, 3) + " °C", numbers.fixed(1000, 3) + " °C", numbers.fixed(-123.456, 3) + " °C",
                                   minus + "123" + numbers.locale().decimalPoint() + "456 °C"}},
        {"label_Bar_ActCurrent2", {numbers.fixed(-100, 2) + " A", minus + "12" + numbers.locale().decimalPoint() + "345 A"}},
        {"label_Bar_ActVoltage1", {numbers.fixed(-100, 2) + " V", numbers.fixed(100, 2) + " V"}},
        {"label_DriverStatus", {"Resetting...", "Bootloader"}},
    };
    for (const auto& [width, height] : {std::pair{MainWindow::kClientWidth, MainWindow::kClientHeight}, {1280, 800}, {1600, 1000}}) {
      resize(width, height);
      for (const auto& value : values) {
        auto* label = widget<ElidingLabel>(value.label);
        ASSERT_NE(label, nullptr) << value.label;
        for (const QString& text : value.texts) {
          control(value.label).setText(text);
          settle();
          EXPECT_EQ(label->shownText(), text) << locale.name().toStdString() << " " << width << ": " << value.label;
        }
      }
      // The captions they start with fit too.
      control("label_Bar_ActCurrent1").setText(QStringLiteral("Act Current"));
      settle();
      EXPECT_EQ(widget<ElidingLabel>("label_Bar_ActCurrent1")->shownText(), QStringLiteral("Act Current"));
    }
    // At the design size the strip still keeps its blocks on one line under the status line.
    resize(MainWindow::kClientWidth, MainWindow::kClientHeight);
    const auto top = [this](const char* name) { return window->widget(QString::fromLatin1(name))->mapTo(window.get(), QPoint(0, 0)).y(); };
    EXPECT_EQ(top("button_ImportConfig"), top("textBox_login")) << locale.name().toStdString();
  }
}

TEST_F(WindowGrowthTest, AQuickValueLongerThanItsRoomEndsInAnEllipsisAndShowsWholeInItsTooltip) {
  build();
  const QString text = QStringLiteral("<b>-123456789.123</b> °C");
  control("label_Bar_ObjectTemp1").setText(text);
  settle();
  auto* label = widget<ElidingLabel>("label_Bar_ObjectTemp1");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().toStdString();
  EXPECT_EQ(shownToolTip(label->toolTip()), text);
}

// The hints name the page to go to and are longer than their groups: they break into lines.
TEST_F(WindowGrowthTest, LongHintsBreakIntoLinesInsteadOfWideningTheirPage) {
  build();
  // Both channels of a table show their hint at once, side by side.
  const struct {
    const char* page;
    std::vector<const char*> hints;
  } cases[] = {
      {"tabPage_AutoTuning", {"label_ATune_Hint"}},
      {"tabPage_Advanced", {"label_LUT_Hint1", "label_LUT_Hint2"}},
  };
  auto* expert = widget<QTabWidget>("tabControl_Expert");
  expert->setCurrentWidget(window->widget(QStringLiteral("tabPage_LUT")));
  const QString text = QStringLiteral("Please set 'Output Enable' to 'Live OFF/ON' on the 'Operation' page, then wait");
  for (const auto& c : cases) {
    for (const char* hint : c.hints) control(hint).setText(text);
    open(c.page);
    QList<QScrollArea*> areas = window->widget(QString::fromLatin1(c.page))->findChildren<QScrollArea*>();
    areas << qobject_cast<QScrollArea*>(window->widget(QString::fromLatin1(c.page)));
    for (const QScrollArea* area : areas) {
      if (!area || !area->isVisible()) continue;
      // What the page needs, not whether its scroll bar has been shown yet.
      EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width())
          << c.hints.front() << " widens " << area->objectName().toStdString();
    }
    for (const char* hint : c.hints) control(hint).setText(QString());
  }
}

// On a small window a selection list is narrower than its longest entry: the closed box ends
// the choice in "…" rather than cutting it off mid-letter; at any width a choice that fits
// shows whole.
TEST_F(WindowGrowthTest, SelectionListsEndAChoiceTooWideForThemInAnEllipsis) {
  build();
  const QStringList pages{"tabPage_Settings", "tabPage_Temp_PID"};
  for (const auto& [width, height] : {std::pair{MainWindow::kClientWidth, MainWindow::kClientHeight}, {1600, 1000}}) {
    resize(width, height);
    int elided = 0;
    for (const QString& page : pages) {
      open(page.toLatin1().constData());
      for (QComboBox* box : window->widget(page)->findChildren<QComboBox*>()) {
        auto* eliding = qobject_cast<ElidingComboBox*>(box);
        ASSERT_NE(eliding, nullptr) << box->objectName().toStdString();
        int longest = 0;
        for (int item = 1; item < box->count(); ++item)
          if (box->fontMetrics().horizontalAdvance(box->itemText(item)) > box->fontMetrics().horizontalAdvance(box->itemText(longest)))
            longest = item;
        box->setCurrentIndex(longest);
        const QString shown = eliding->shownText();
        if (shown == box->currentText()) continue;
        ++elided;
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << box->objectName().toStdString() << ": " << shown.toStdString();
        EXPECT_TRUE(box->currentText().startsWith(shown.chopped(1))) << box->objectName().toStdString();
      }
    }
    // The operating mode's longest entry is wider than the box at any window size.
    EXPECT_GT(elided, 0) << width;
  }
}

}  // namespace
}  // namespace vkc
