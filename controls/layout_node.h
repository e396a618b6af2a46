#pragma once
// One element of the window's layout description: a page, a group, a bound row or a control,
// with its children in the order they are shown.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace vkc {

enum class LayoutKind {
  Window,    // the main window: title, tab control, bottom strip, timers
  Tabs,      // a tab control; children are pages
  Page,      // a tab page
  Group,     // a group box
  HBox,      // layout only: children side by side
  VBox,      // layout only: children stacked
  Row,       // a bound row, named by its display label; the input is found by name
  Label,
  TextBox,
  ComboBox,
  CheckBox,
  Button,
  ProgressBar,
  ListBox,
  Link,
  Panel,
  Chart,
  Image,
  Timer,
  Note,      // static text without a name, such as "*Reset required"
  Caption,   // static text without a name that heads a column or explains a control
  Stretch,   // layout only: takes the free space
  Columns,   // layout only: the "Actual" / "New" heading of a group
};

struct LayoutNode {
  LayoutKind kind = LayoutKind::Window;
  QString name;   // empty for the unnamed kinds
  QString text;
  // Flags such as "disabled", "hidden", "checked", "readonly", "multiline", "password".
  QStringList flags;
  // key=value attributes such as "interval", "selected", "color", "size", "caption", "width";
  // "columns" ("Time|Event") shows a list's lines in columns, "fits" ("-300.000 °C|1000.000 °C")
  // gives a label the widest texts it must hold, its numbers in the user's number format.
  QHash<QString, QString> attributes;
  QStringList items;
  bool hasItems = false;
  std::vector<LayoutNode> children;
  QString file;   // where the element was described, for messages
  int line = 0;

  bool hasFlag(const QString& flag) const { return flags.contains(flag); }
  QString attribute(const QString& key, const QString& fallback = {}) const {
    return attributes.value(key, fallback);
  }
};

}  // namespace vkc
