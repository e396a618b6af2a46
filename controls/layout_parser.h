#pragma once
// Reads the window's layout description.
//
// Format. One element per line; nesting by indentation of exactly two spaces per level (no
// tabs). Blank lines and lines whose first non-blank character is '#' are ignored.
//
//   <kind> [<name>] ["text"] [flag ...] [key=value ...] [items "a" "b" ...]
//
// Kinds with a name: window tabs page group row label textbox combobox checkbox button
// progress listbox link panel chart image timer. Kinds without a name: hbox vbox note
// caption stretch columns (the "Actual" / "New" heading of a group without bound rows). A `row` names the display label of a bound row (`row label_PAR_X`); its
// caption comes from the binding table unless the line gives one, and the input beside it is
// the text box or combo box of the same parameter name when one exists.
//
// Texts are in double quotes; inside them \" is a quote, \\ a backslash, \t a tab and \n a
// line break. A value may be quoted too: caption="Chart Area [min]".
//
// Flags: disabled hidden checked readonly multiline password; for placement: wide (a row or
// control takes the full width), beside (a control stands right of the previous row).
// `multiline` on a text box makes it a text area; on a label it wraps its text and grows
// downwards instead of widening the page.
// Keys:  interval value min max selected color size width height caption style lines span
//        swatch (a check box's colour mark, "#rrggbb").
// Inside a group, a control with a caption stands in the "Actual" column; `beside` puts a
// control into the next column of the line above (the "New" column, or the column after it).
// `items` takes every following quoted text as one entry of a list.
//
// `include <file>` inserts the elements of another file at its own indentation, so each page
// lives in a file of its own.
//
// Only window, tabs, page, group, hbox and vbox may have children; tabs hold pages only.
// Every mistake is reported with file and line.

#include <QString>

#include <functional>
#include <optional>

#include "controls/layout_node.h"

namespace vkc {

struct LayoutParseResult {
  std::vector<LayoutNode> nodes;  // the top-level elements
  QString error;                  // "file:line: message" when the description is malformed
  bool ok() const { return error.isEmpty(); }
};

// Returns the text of an included file, or nothing when it does not exist.
using LayoutFileReader = std::function<std::optional<QString>(const QString& fileName)>;

LayoutParseResult parseLayout(const QString& fileName, const QString& text, const LayoutFileReader& readFile);

}  // namespace vkc
