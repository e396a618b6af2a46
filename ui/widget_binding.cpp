#include "ui/widget_binding.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTreeWidget>

#include <qcustomplot.h>

#include "controls/control.h"
#include "ui/chart_view.h"
#include "ui/column_list.h"

namespace vkc {

namespace {

// An invalid colour stands for the platform's default background.
void showBackColor(QWidget& widget, const QColor& color, QPalette::ColorRole role) {
  QPalette palette = widget.palette();
  // The default comes from the application, because the widget's own palette may still hold the
  // colour set before.
  const QColor shown = color.isValid() ? color : QApplication::palette(&widget).color(role);
  // The fill flag must match as well as the colour: a valid colour that equals the default still
  // needs the fill switched on.
  if (palette.color(role) == shown && widget.autoFillBackground() == color.isValid()) return;
  palette.setColor(role, shown);
  widget.setPalette(palette);
  widget.setAutoFillBackground(color.isValid());
}

// A stale value keeps its text (the last reading is still worth seeing) but takes the
// palette's disabled text colour, the colour a reader already knows as "not live".
void showStale(QLabel& label, const Control& control) {
  const QPalette defaults = QApplication::palette(&label);
  const QColor shown = defaults.color(control.stale() ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
  QPalette palette = label.palette();
  if (palette.color(QPalette::Active, QPalette::WindowText) == shown &&
      palette.color(QPalette::Inactive, QPalette::WindowText) == shown)
    return;
  palette.setColor(QPalette::Active, QPalette::WindowText, shown);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, shown);
  label.setPalette(palette);
}

void showCommon(QWidget& widget, const Control& control) {
  if (widget.isEnabled() != control.enabled()) widget.setEnabled(control.enabled());
  // Pages are shown by their tab control; hiding them here would fight it. A widget without a
  // parent yet would become a window of its own if shown.
  if (control.kind() == ControlKind::TabPage || !widget.parentWidget()) return;
  // isHidden reports the widget's own flag; isVisible would also be false for a widget on a page
  // that is not in front.
  if (widget.isHidden() == control.visible()) widget.setVisible(control.visible());
}

void bindLabel(QLabel& label, Control& control) {
  auto show = [&label, &control] {
    if (label.text() != control.text()) label.setText(control.text());
    showBackColor(label, control.backColor(), QPalette::Window);
    showStale(label, control);
  };
  QObject::connect(&control, &Control::changed, &label, show);
  show();
}

void bindLink(QLabel& link, Control& control) {
  auto show = [&link, &control] {
    // The label shows rich text, so the control's text is escaped: "A & B" would otherwise be read
    // as markup. The link target is only a placeholder, as a click goes to the control.
    link.setText(QStringLiteral("<a href=\"#\">%1</a>").arg(control.text().toHtmlEscaped()));
  };
  QObject::connect(&control, &Control::changed, &link, show);
  QObject::connect(&link, &QLabel::linkActivated, &control, &Control::click);
  show();
}

void bindLineEdit(QLineEdit& edit, Control& control) {
  auto show = [&edit, &control] {
    // Setting the text moves the cursor to the end, so the user's own edit, coming back as a
    // change, must not be set again.
    if (edit.text() != control.text()) edit.setText(control.text());
    if (edit.isReadOnly() != control.readOnly()) edit.setReadOnly(control.readOnly());
    showBackColor(edit, control.backColor(), QPalette::Base);
  };
  QObject::connect(&control, &Control::changed, &edit, show);
  // textEdited reports typing but not setText, so the refresh above needs no blocker.
  QObject::connect(&edit, &QLineEdit::textEdited, &control, &Control::setText);
  QObject::connect(&edit, &QLineEdit::returnPressed, &control, &Control::pressEnter);
  show();
}

// A growing log stays at its newest line unless the user scrolled back.
template <typename Change>
void keepingTheEndInView(QPlainTextEdit& edit, Change change) {
  QScrollBar* bar = edit.verticalScrollBar();
  // Read before the change, which raises the maximum: a bar at 40 of 40 may stand at 40 of 50
  // afterwards and would look scrolled back.
  const bool atEnd = bar->value() == bar->maximum();
  {
    // The control already holds the text; it must not hear it back.
    const QSignalBlocker blocker(edit);
    change();
  }
  if (atEnd) bar->setValue(bar->maximum());
}

void bindPlainText(QPlainTextEdit& edit, Control& control) {
  auto show = [&edit, &control] {
    if (edit.toPlainText() != control.text())
      keepingTheEndInView(edit, [&edit, &control] { edit.setPlainText(control.text()); });
    if (edit.isReadOnly() != control.readOnly()) edit.setReadOnly(control.readOnly());
  };
  QObject::connect(&control, &Control::changed, &edit, show);
  // Only the new line is added: showing the whole text again would cost more per line the
  // fuller the box (the debug output holds thousands).
  QObject::connect(&control, &Control::textAppended, &edit, [&edit](const QString& text) {
    keepingTheEndInView(edit, [&edit, &text] {
      // A separate cursor inserts the text, so a selection the user has made is not replaced. No
      // line break is added here.
      QTextCursor end(edit.document());
      end.movePosition(QTextCursor::End);
      end.insertText(text);
    });
  });
  // textChanged also fires for changes made by code, which is why both updates above run with the
  // widget's signals blocked.
  QObject::connect(&edit, &QPlainTextEdit::textChanged, &control,
                   [&edit, &control] { control.setText(edit.toPlainText()); });
  show();
}

void bindComboBox(QComboBox& combo, Control& control) {
  auto show = [&combo, &control] {
    const QSignalBlocker blocker(combo);
    QStringList shown;
    for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
    if (shown != control.items()) {
      combo.clear();
      combo.addItems(control.items());
    }
    if (combo.currentIndex() != control.selectedIndex()) combo.setCurrentIndex(control.selectedIndex());
    // An entry that the last write left in the list is marked like one in a text box.
    showBackColor(combo, control.backColor(), QPalette::Button);
  };
  QObject::connect(&control, &Control::changed, &combo, show);
  QObject::connect(&combo, &QComboBox::activated, &control, &Control::setSelectedIndex);
  show();
}

void bindListBox(QListWidget& list, Control& control) {
  auto show = [&list, &control] {
    const QSignalBlocker blocker(list);
    QStringList shown;
    for (int i = 0; i < list.count(); ++i) shown << list.item(i)->text();
    // A prefix test tells growth from replacement: a, b becoming a, b, c scrolls to the end; a, b
    // becoming b, c does not, nor does the first fill of an empty list.
    if (shown != control.items()) {
      // Results are appended: keep the newest in view when the list grew by appending.
      const bool appended = !shown.isEmpty() && control.items().mid(0, shown.size()) == shown;
      list.clear();
      list.addItems(control.items());
      if (appended) list.scrollToBottom();
    }
    if (list.currentRow() != control.selectedIndex()) list.setCurrentRow(control.selectedIndex());
  };
  QObject::connect(&control, &Control::changed, &list, show);
  // This signal also follows changes made by code; without the blocker above, clearing the list
  // would reset the control's selection.
  QObject::connect(&list, &QListWidget::currentRowChanged, &control, &Control::setSelectedIndex);
  show();
}

// Check boxes do not wrap their text; a long one is broken into lines at blanks so that it
// does not widen its page.
QString wrappedText(const QString& text) {
  constexpr int kMaxLineLength = 80;
  QString wrapped;
  int lineLength = 0;
  for (const QString& word : text.split(' ')) {
    // The 1 counts the blank before the word. After 75 characters a word of 4 still fits (80),
    // while one of 5 (81) starts a new line. A word longer than the limit stays whole on its own
    // line.
    if (lineLength > 0 && lineLength + 1 + word.size() > kMaxLineLength) {
      wrapped += '\n';
      lineLength = 0;
    } else if (!wrapped.isEmpty()) {
      wrapped += ' ';
      ++lineLength;
    }
    wrapped += word;
    lineLength += word.size();
  }
  return wrapped;
}

void bindCheckBox(QCheckBox& box, Control& control) {
  auto show = [&box, &control] {
    // The box holds the wrapped text, so the comparison needs the wrapped form too; a long raw
    // text would differ every time.
    const QString text = wrappedText(control.text());
    if (box.text() != text) box.setText(text);
    if (box.isChecked() != control.checked()) {
      const QSignalBlocker blocker(box);
      box.setChecked(control.checked());
    }
  };
  QObject::connect(&control, &Control::changed, &box, show);
  QObject::connect(&box, &QCheckBox::toggled, &control, &Control::setChecked);
  show();
}

void bindButton(QPushButton& button, Control& control) {
  auto show = [&button, &control] {
    if (button.text() != control.text()) button.setText(control.text());
  };
  QObject::connect(&control, &Control::changed, &button, show);
  QObject::connect(&button, &QPushButton::clicked, &control, &Control::click);
  show();
}

void bindGroup(QGroupBox& group, Control& control) {
  auto show = [&group, &control] {
    if (group.title() != control.text()) group.setTitle(control.text());
  };
  QObject::connect(&control, &Control::changed, &group, show);
  show();
}

void bindProgressBar(QProgressBar& bar, Control& control) {
  auto show = [&bar, &control] {
    // A marquee bar is Qt's busy indicator: a range of 0 to 0.
    if (control.progressStyle() == ProgressStyle::Marquee) {
      bar.setRange(0, 0);
      return;
    }
    bar.setRange(control.minimum(), control.maximum());
    // QProgressBar ignores a value outside its range and would keep the old one. Bounded, 120 in a
    // range of 0 to 100 shows as 100.
    bar.setValue(qBound(control.minimum(), control.value(), control.maximum()));
  };
  QObject::connect(&control, &Control::changed, &bar, show);
  show();
}

void bindPanel(QWidget& panel, Control& control) {
  auto show = [&panel, &control] { showBackColor(panel, control.backColor(), QPalette::Window); };
  QObject::connect(&control, &Control::changed, &panel, show);
  show();
}

}  // namespace

void bindWidget(QWidget& widget, Control& control) {
  switch (control.kind()) {
    case ControlKind::Label: bindLabel(static_cast<QLabel&>(widget), control); break;
    case ControlKind::LinkLabel: bindLink(static_cast<QLabel&>(widget), control); break;
    case ControlKind::TextBox:
      if (auto* line = qobject_cast<QLineEdit*>(&widget)) bindLineEdit(*line, control);
      else bindPlainText(static_cast<QPlainTextEdit&>(widget), control);
      break;
    case ControlKind::ComboBox: bindComboBox(static_cast<QComboBox&>(widget), control); break;
    case ControlKind::ListBox:
      if (auto* list = qobject_cast<QListWidget*>(&widget)) bindListBox(*list, control);
      else bindColumnList(static_cast<QTreeWidget&>(widget), control);
      break;
    case ControlKind::CheckBox: bindCheckBox(static_cast<QCheckBox&>(widget), control); break;
    case ControlKind::Button: bindButton(static_cast<QPushButton&>(widget), control); break;
    case ControlKind::GroupBox: bindGroup(static_cast<QGroupBox&>(widget), control); break;
    case ControlKind::ProgressBar: bindProgressBar(static_cast<QProgressBar&>(widget), control); break;
    case ControlKind::Panel: bindPanel(widget, control); break;
    case ControlKind::Chart: bindChart(static_cast<QCustomPlot&>(widget), control); break;
    default: break;
  }
  auto showState = [&widget, &control] { showCommon(widget, control); };
  QObject::connect(&control, &Control::changed, &widget, showState);
  QObject::connect(&control, &Control::showNowRequested, &widget, [&widget] { widget.repaint(); });
  if (widget.isEnabled() != control.enabled()) widget.setEnabled(control.enabled());
  // Hidden before it joins its layout, so the layout leaves it hidden.
  if (!control.visible() && control.kind() != ControlKind::TabPage) widget.setVisible(false);
}

}  // namespace vkc
