#pragma once
// One named control of the window, as the tool's logic sees it: exactly the state the features
// read and write. The Qt window is a view bound to these objects; feature code and tests use
// them without a display.

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vkc {

enum class ControlKind {
  Label,
  TextBox,
  ComboBox,
  CheckBox,
  Button,
  GroupBox,
  Panel,
  ProgressBar,
  ListBox,
  TabControl,
  TabPage,
  LinkLabel,
  Timer,
  Chart,
  Image,
  Window,  // the main window itself; its text is the title
};

enum class ProgressStyle { Continuous, Marquee };

class Control : public QObject {
  Q_OBJECT

 public:
  Control(ControlKind kind, QString name, QString text = {});

  ControlKind kind() const { return kind_; }
  const QString& name() const { return name_; }

  // Caption or content: labels, text boxes, buttons, check boxes, groups, tab pages, link labels.
  const QString& text() const { return text_; }
  void setText(const QString& text);
  // Adds `line` and a line break at the end of the text. Views add just that instead of
  // showing the whole text again, so a log box costs the same per line at any length.
  void appendLine(const QString& line);

  // The last value a bound label showed, as text; charts, the monitor history and the remote
  // interface read it.
  const QString& tag() const { return tag_; }
  void setTag(const QString& tag);

  // An invalid colour means the platform's default background.
  const QColor& backColor() const { return backColor_; }
  void setBackColor(const QColor& color);

  // A control is usable when its own state allows it and, for one that asks the controller for
  // something, a connection stands that can serve the request (see setServable).
  bool enabled() const { return enabled_ && servable_; }
  void setEnabled(bool enabled);
  // Whether a connection stands that can carry out what this control asks of the controller. A
  // control that cannot be served stays disabled whatever its own state says, and gets that
  // state back once a connection serves it again.
  void setServable(bool servable);
  bool visible() const { return visible_; }
  void setVisible(bool visible);
  bool checked() const { return checked_; }
  void setChecked(bool checked);
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly);
  // A value last read from a controller that is no longer connected: views show it greyed,
  // so nobody takes it for a live reading.
  bool stale() const { return stale_; }
  void setStale(bool stale);

  // Combo boxes and list boxes: their entries; tab controls: the names of the pages they show.
  const QStringList& items() const { return items_; }
  void setItems(const QStringList& items);
  int selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int index);
  QString selectedItem() const;

  // Progress bars: value and range; timers: `value` is the interval in ms.
  int value() const { return value_; }
  void setValue(int value);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  void setRange(int minimum, int maximum);
  ProgressStyle progressStyle() const { return progressStyle_; }
  void setProgressStyle(ProgressStyle style);

  // User actions, raised by the view (or a test) and handled by the window's logic. A click on
  // a disabled control does nothing, whoever performs it (a remote command clicks buttons too).
  void click();
  void pressEnter() { emit enterPressed(); }
  // Asks the view to paint this control at once: long requests block the event thread, and a
  // status text set before them would otherwise only appear after they end.
  void showNow() { emit showNowRequested(); }
  // True when something acts on a click of this control.
  bool hasClickHandlers() const;

 signals:
  // Any part of the state changed; views re-read what they show.
  void changed();
  // `appendLine` added `text` (the line and its line break) at the end; nothing else changed.
  void textAppended(const QString& text);
  // A button or link was clicked.
  void clicked();
  // Enter was pressed in a text box.
  void enterPressed();
  void showNowRequested();

 private:
  template <typename T>
  void assign(T& field, const T& value);

  ControlKind kind_;
  QString name_;
  QString text_;
  QString tag_;
  QColor backColor_;
  bool enabled_ = true;
  bool servable_ = true;
  bool visible_ = true;
  bool checked_ = false;
  bool readOnly_ = false;
  bool stale_ = false;
  QStringList items_;
  int selectedIndex_ = -1;
  int value_ = 0;
  int minimum_ = 0;
  int maximum_ = 100;
  ProgressStyle progressStyle_ = ProgressStyle::Continuous;
};

}  // namespace vkc
