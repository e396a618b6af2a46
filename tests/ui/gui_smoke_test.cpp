// Builds the real window offscreen, visits every page and checks what the user sees: every
// bound control on its page, CH1 groups with their CH2 twins, the login-gated tabs, the help
// window, nothing overlapping. A PNG of every page goes into the build folder for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <memory>

#include "controls/colors.h"
#include "params/binding_table.h"
#include "params/bound_controls.h"
#include "ui/display_format_help.h"
#include "ui/main_window.h"
#include "controls/window_layout.h"

namespace vkc {
namespace {

// Builds the window from a complete control model for each test, the way the tests then use it:
// they change or click a control in the model and look at the widget of the same name, or the
// other way round.
class GuiSmokeTest : public ::testing::Test {
 protected:
  GuiSmokeTest() {
    // The model is filled before the window is made from it. The function passed along gives the
    // caption for a label, or an empty string when the label has no row in the binding table.
    model.add(ControlKind::Window, QStringLiteral("Form1"), QStringLiteral("VKC Service Software "));
    createWindowControls(model);
    createBoundControls(model, table());
    window = std::make_unique<MainWindow>(model, [](const QString& label) {
      const BindingRow* row = table().findByLabel(label);
      return row ? row->caption : QString();
    });
    // Layouts settle when the window is shown and its events are handled; before that the
    // positions the tests compare would not be final.
    window->show();
    QApplication::processEvents();
  }

  static const BindingTable& table() { return BindingTable::builtIn(); }

  // The tab texts from the outermost tab control down to the page that holds the widget.
  static QStringList pagePath(const QWidget* widget) {
    QStringList path;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
      // QTabWidget keeps its pages in an inner stacked widget, so the tab control is the parent of
      // the page's parent and not the parent itself.
      const auto* tabs = qobject_cast<const QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
      if (tabs && w->objectName().startsWith(QLatin1String("tabPage_"))) {
        // A page taken out of the tab row has index -1 and no tab text, so its object name stands
        // in. Prepending while walking outwards puts the outermost tab first, as in "Advanced",
        // "GPIO", "GPIO Detail".
        const int index = tabs->indexOf(const_cast<QWidget*>(w));
        path.prepend(index >= 0 ? tabs->tabText(index) : w->objectName());
      }
    }
    return path;
  }

  // The name must be that of a tab control in the window, since the result of the cast is used
  // without a check.
  QTabWidget& tabs(const char* name) { return *qobject_cast<QTabWidget*>(window->widget(name)); }

  QStringList tabTexts(const char* name) {
    QStringList texts;
    for (int i = 0; i < tabs(name).count(); ++i) texts << tabs(name).tabText(i);
    return texts;
  }

  // Declared before the window so that it is destroyed after it: the widgets follow these controls
  // for as long as they live.
  ControlModel model;
  std::unique_ptr<MainWindow> window;
};

TEST_F(GuiSmokeTest, EveryBoundControlStandsOnItsPageBesideItsLabel) {
  for (const BindingRow& row : table().rows()) {
    const QWidget* label = window->widget(row.label);
    ASSERT_NE(label, nullptr) << row.label.toStdString() << " is not placed";
    EXPECT_EQ(pagePath(label), row.page) << row.label.toStdString();
    // Some rows have a label alone; for them the page is the whole check.
    if (!row.hasInput()) continue;
    const QWidget* input = window->widget(row.input);
    ASSERT_NE(input, nullptr) << row.input.toStdString() << " is not placed";
    // Positions are relative to the parent, so the comparison of the tops below means something
    // only when both share one.
    EXPECT_EQ(input->parentWidget(), label->parentWidget()) << row.input.toStdString();
    EXPECT_EQ(input->geometry().top(), label->geometry().top()) << row.input.toStdString() << " is not beside its label";
  }
}

TEST_F(GuiSmokeTest, EveryControlOfTheModelHasExactlyOneWidget) {
  EXPECT_TRUE(window->duplicateWidgets().isEmpty()) << window->duplicateWidgets().join(", ").toStdString();
  // A timer has nothing to show, and the window control stands for the main window itself, so
  // neither is looked up by name.
  static const QList<ControlKind> withoutWidget{ControlKind::Timer, ControlKind::Window};
  for (const auto& control : model.all()) {
    if (withoutWidget.contains(control->kind())) continue;
    EXPECT_NE(window->widget(control->name()), nullptr) << control->name().toStdString();
  }
}

TEST_F(GuiSmokeTest, EveryChannelOneGroupHasItsChannelTwoTwinOnTheSamePage) {
  const QList<QGroupBox*> groups = window->findChildren<QGroupBox*>();
  int pairs = 0;
  for (const QGroupBox* group : groups) {
    if (!group->title().startsWith(QLatin1String("CH1"))) continue;
    // Replaces the first three characters, so everything after "CH1" must be the same in the
    // twin's title.
    const QString twinTitle = QStringLiteral("CH2") + group->title().mid(3);
    const bool found = std::any_of(groups.begin(), groups.end(), [&](const QGroupBox* other) {
      return other->title() == twinTitle && pagePath(other) == pagePath(group);
    });
    EXPECT_TRUE(found) << group->title().toStdString() << " on " << pagePath(group).join('/').toStdString();
    ++pairs;
  }
  // A lower bound on the pairs, so that the test cannot pass by finding no CH1 groups at all.
  EXPECT_GT(pairs, 40);
}

TEST_F(GuiSmokeTest, TabRowFollowsThePagesTheModelLists) {
  Control& tabControl = model["tabControl1"];
  QStringList pages = tabControl.items();
  // The items of this control are the object names of the pages, while the tab row shows their
  // texts; the lists compared below therefore look different.
  for (const char* gated : {"tabPage_Debug", "tabPage_ZR", "tabPage_Control"}) pages.removeAll(gated);
  tabControl.setItems(pages);
  EXPECT_EQ(tabTexts("tabControl1").last(), "Events");
  EXPECT_EQ(tabTexts("tabControl1").size(), 11);

  // The order given here, ZR before Control before Debug, must come back in the tab row.
  tabControl.setItems(pages + QStringList{"tabPage_ZR", "tabPage_Control", "tabPage_Debug"});
  // With 11 ungated tabs, index 9 is "Advanced" and 10 is "Events", so the three gated ones stand
  // at 11 to 13.
  EXPECT_EQ(tabTexts("tabControl1").mid(9), (QStringList{"Advanced", "Events", "ZR", "Control", "Debug"}));

  // Index 12 is "Control". The change is made on the widget, and the model has to follow.
  tabs("tabControl1").setCurrentIndex(12);
  EXPECT_EQ(tabControl.selectedIndex(), 12);
  EXPECT_EQ(tabTexts("tabControl_Expert"),
            (QStringList{"Temperature Measurement", "Temperature Conversion", "ADS Self Check", "Lookup Table",
                         "Display", "GPIO", "Fan", "Misc"}));
  EXPECT_EQ(tabTexts("tabControl_GPIO"), (QStringList{"GPIO General", "GPIO Detail"}));
}

TEST_F(GuiSmokeTest, HelpWindowShowsTheSameTextAfterCloseAndReopen) {
  DisplayFormatStringInstructions& help = window->displayFormatHelp();
  EXPECT_FALSE(help.isVisible());
  model["linkLabel_DisplayShowInstructions"].click();
  ASSERT_TRUE(help.isVisible());
  // The help must leave the main window usable while it is open.
  EXPECT_FALSE(help.isModal());
  // Looks up the list anew on each call, so the second reading would also notice a list that was
  // rebuilt or emptied on reopening.
  auto lines = [&help] {
    QStringList texts;
    const auto* list = help.findChild<QListWidget*>();
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  };
  const QStringList before = lines();
  EXPECT_EQ(before.size(), 17);
  EXPECT_EQ(before.first(), "Examples:");
  EXPECT_EQ(help.windowTitle(), "Display Format String Instructions");

  help.close();
  EXPECT_FALSE(help.isVisible());
  model["linkLabel_DisplayShowInstructions"].click();
  EXPECT_TRUE(help.isVisible());
  // Closing must keep the window object; reopening shows the same one, not a fresh copy.
  EXPECT_EQ(&help, &window->displayFormatHelp());
  EXPECT_EQ(lines(), before);
}

TEST_F(GuiSmokeTest, WidgetsAndControlsFollowEachOther) {
  auto& edit = *qobject_cast<QLineEdit*>(window->widget("textBox_PAR_TEMP1_REGUL_NOM"));
  model["textBox_PAR_TEMP1_REGUL_NOM"].setText("25.5");
  EXPECT_EQ(edit.text(), "25.5");
  // QLineEdit sends textEdited for typing but not for setText, so the signal is sent by hand to
  // act as the user. The combo box below needs the same for activated.
  edit.setText("30");
  emit edit.textEdited("30");
  EXPECT_EQ(model["textBox_PAR_TEMP1_REGUL_NOM"].text(), "30");
  // The colour lands in a different palette role for each kind of widget: Base for a line edit,
  // Button for a combo box.
  model["textBox_PAR_TEMP1_REGUL_NOM"].setBackColor(colors::kInvalidEntry);
  EXPECT_EQ(edit.palette().color(QPalette::Base), colors::kInvalidEntry);

  auto& combo = *qobject_cast<QComboBox*>(window->widget("comboBox_PAR_TEC_EN1"));
  EXPECT_EQ(combo.count(), model["comboBox_PAR_TEC_EN1"].items().size());
  combo.setCurrentIndex(2);
  emit combo.activated(2);
  EXPECT_EQ(model["comboBox_PAR_TEC_EN1"].selectedIndex(), 2);
  model["comboBox_PAR_TEC_EN1"].setSelectedIndex(0);
  EXPECT_EQ(combo.currentIndex(), 0);
  model["comboBox_PAR_TEC_EN1"].setBackColor(colors::kOrange);
  EXPECT_EQ(combo.palette().color(QPalette::Button), colors::kOrange);
  // The default colour must give back the application's own button colour instead of leaving the
  // orange in place.
  model["comboBox_PAR_TEC_EN1"].setBackColor(colors::kDefault);
  EXPECT_EQ(combo.palette().color(QPalette::Button), QApplication::palette(&combo).color(QPalette::Button));

  auto& box = *qobject_cast<QCheckBox*>(window->widget("checkBox_DisableSericeCom"));
  // A real click toggles the box and sends its signals itself, so nothing has to be emitted by
  // hand here.
  box.click();
  EXPECT_TRUE(model["checkBox_DisableSericeCom"].checked());
  model["checkBox_DisableSericeCom"].setChecked(false);
  EXPECT_FALSE(box.isChecked());

  int clicks = 0;
  QObject::connect(&model["button_Reset"], &Control::clicked, [&clicks] { ++clicks; });
  qobject_cast<QPushButton*>(window->widget("button_Reset"))->click();
  EXPECT_EQ(clicks, 1);

  auto* group = window->widget("groupBoxPowerSupplyTemperatures");
  // isHidden() asks about the group's own setting. isVisible() would also be false merely because
  // another tab is in front.
  EXPECT_TRUE(group->isHidden());
  model["groupBoxPowerSupplyTemperatures"].setVisible(true);
  EXPECT_FALSE(group->isHidden());

  model["button_ReadConfig"].setEnabled(true);
  EXPECT_TRUE(window->widget("button_ReadConfig")->isEnabled());
  model["label_PAR_TEC1_Act_I"].setText("1.25");
  EXPECT_EQ(qobject_cast<QLabel*>(window->widget("label_PAR_TEC1_Act_I"))->text(), "1.25");
  model["Form1"].setText("VKC Service Software           V 5.10");
  EXPECT_EQ(window->windowTitle(), "VKC Service Software           V 5.10");

  // A status text shown before a long blocking request is painted at once, not after it.
  struct PaintCounter : QObject {
    int paints = 0;
    // Returning false lets each event go on to the label, so that counting does not stop the
    // painting.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  QWidget* status = window->widget("label_status");
  // Handles paint events left from the changes above, so that the counter sees just what follows.
  QApplication::processEvents();
  status->installEventFilter(&counter);
  model["label_status"].setText("Reading Parameter");
  // No events are handled between this call and the check, so a paint counted here was done inside
  // showNow().
  model["label_status"].showNow();
  EXPECT_GE(counter.paints, 1);
  status->removeEventFilter(&counter);
}

// A value label that can be selected lays out a text document on every change of its text,
// every cycle: only the one under the pointer may be selectable, and leaving it keeps a
// selection the user has made there.
TEST_F(GuiSmokeTest, ValueLabelsAreSelectableOnlyUnderThePointer) {
  int selectable = 0;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->textInteractionFlags() & Qt::TextSelectableByMouse) ++selectable;
  }
  EXPECT_EQ(selectable, 0);

  auto* value = qobject_cast<QLabel*>(window->widget(QStringLiteral("label_PAR_TO1_ADCADJ_A0")));
  ASSERT_NE(value, nullptr);
  value->setText(QStringLiteral("0.250"));
  // Made-up enter and leave events are delivered at once by sendEvent, so the test needs no real
  // pointer.
  QEvent enter(QEvent::Enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(value, &enter);
  EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);
  QApplication::sendEvent(value, &leave);
  EXPECT_EQ(value->textInteractionFlags(), Qt::NoTextInteraction);

  QApplication::sendEvent(value, &enter);
  // The first three characters of "0.250" are "0.2". The label has to be entered first, because
  // text that is not selectable cannot hold a selection.
  value->setSelection(0, 3);
  QApplication::sendEvent(value, &leave);
  EXPECT_EQ(value->selectedText(), QStringLiteral("0.2"));
  EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// Selects every page, inner pages included, and checks that no two widgets of a layout
// overlap and no text is squeezed below what it needs; saves a picture of each page.
TEST_F(GuiSmokeTest, EveryPageRendersCleanly) {
  const QString folder = QStringLiteral(VKC_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  auto& main = tabs("tabControl1");
  auto& expert = tabs("tabControl_Expert");
  auto& gpio = tabs("tabControl_GPIO");
  // These groups are shown as well, so that the pages are measured at their fullest and not with
  // the parts left out that are normally hidden.
  model["groupBoxPowerSupplyTemperatures"].setVisible(true);
  for (const char* name : {"groupBox_TEC1_DriverDebugVal", "groupBox_TEC2_DriverDebugVal", "groupBox_SystemDebugValues"})
    model[name].setVisible(true);

  auto check = [&](const QString& fileName) {
    // A page switch or a newly shown group is laid out when its events are handled; the sizes
    // below would be stale without this.
    QApplication::processEvents();
    QWidget* page = main.currentWidget();
    QList<QScrollArea*> areas = page->findChildren<QScrollArea*>();
    // findChildren does not return the page itself, so its own scroll area is added by hand.
    areas << qobject_cast<QScrollArea*>(page);
    for (const QScrollArea* area : areas) {
      if (!area->isVisible()) continue;
      // Scrolling down is allowed; a horizontal bar means that the content is wider than the
      // window offers.
      EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << fileName.toStdString() << " is too wide";
    }
    for (QWidget* parent : page->findChildren<QWidget*>()) {
      if (!parent->isVisible() || !parent->layout()) continue;
      QList<QWidget*> children;
      // Compares siblings alone: their positions share one origin, whereas a nested widget
      // naturally lies within its parent. Hidden ones, such as those on inner pages not in front,
      // take up no room and are left out.
      for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isWindow()) children << child;
      for (int i = 0; i < children.size(); ++i)
        for (int j = i + 1; j < children.size(); ++j)
          EXPECT_FALSE(children[i]->geometry().intersects(children[j]->geometry()))
              << fileName.toStdString() << ": " << children[i]->objectName().toStdString() << "/"
              << qPrintable(qobject_cast<QLabel*>(children[i]) ? qobject_cast<QLabel*>(children[i])->text() : QString())
              << " overlaps " << children[j]->objectName().toStdString();
    }
    for (QLabel* label : page->findChildren<QLabel*>()) {
      // A label that wraps can be narrower than its text, because it breaks the line instead of
      // cutting it.
      if (!label->isVisible() || label->wordWrap()) continue;
      EXPECT_GE(label->width(), label->minimumSizeHint().width()) << fileName.toStdString() << ": " << label->text().toStdString();
    }
    EXPECT_TRUE(window->grab().save(folder + "/" + fileName + ".png")) << fileName.toStdString();
  };

  for (int i = 0; i < main.count(); ++i) {
    main.setCurrentIndex(i);
    if (main.currentWidget()->objectName() != QLatin1String("tabPage_Advanced")) {
      // The index is padded to two digits, so 3 becomes "03" and the pictures sort in the order of
      // the tabs.
      check(QStringLiteral("%1_%2").arg(i, 2, 10, QChar('0')).arg(main.currentWidget()->objectName()));
      continue;
    }
    // This page holds tabs of its own, so a picture is taken for each inner page instead of one
    // for the page as a whole.
    for (int j = 0; j < expert.count(); ++j) {
      expert.setCurrentIndex(j);
      if (expert.currentWidget()->objectName() != QLatin1String("tabPage_GPIO")) {
        check(QStringLiteral("%1_%2").arg(i, 2, 10, QChar('0')).arg(expert.currentWidget()->objectName()));
        continue;
      }
      for (int k = 0; k < gpio.count(); ++k) {
        gpio.setCurrentIndex(k);
        // Inner pages keep the number of the outer tab; their object names are what tells the
        // files apart.
        check(QStringLiteral("%1_%2").arg(i, 2, 10, QChar('0')).arg(gpio.currentWidget()->objectName()));
      }
    }
  }
}

}  // namespace
}  // namespace vkc
