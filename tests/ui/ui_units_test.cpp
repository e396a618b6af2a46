/*
 * Checks the small helpers behind the window against fixed inputs, without building a window: the
 * lookup of preset file dialogs by name, the conversion of their filter strings for Qt, the
 * splitting of list lines into columns and the escaping of tooltip text. Most tests walk a table
 * of cases and stream the input into the failure message, so a failing row names itself. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "controls/file_dialogs.h"
#include "ui/column_list.h"
#include "ui/plain_tooltip.h"
#include "ui/qt_dialogs.h"

namespace vkc {
namespace {

TEST(FileDialogs, EachDialogHasItsPresetExtensionAndFilter) {
  struct Expected {
    const char* name;
    FileDialogMode mode;
    const char* fileName;
    const char* extension;
    const char* filter;
  };
  const Expected dialogs[] = {
      {"openFileDialog_Ini", FileDialogMode::Open, "Configuration file", "", "Configuration file (*.ini)|*.ini"},
      {"saveFileDialog_Ini", FileDialogMode::Save, "Configuration file", "ini", "Configuration file (*.ini)|*.ini"},
      {"openFileDialog_hex", FileDialogMode::Open, "Firmware", "", "HEX firmware file (*.hex)|*.hex"},
      {"openFileDialog_LUT", FileDialogMode::Open, "Lookup Table", "", "CSV text file (*.csv)|*.csv"},
      {"saveFileDialog_CSV", FileDialogMode::Save, "", "csv", "CSV text file (*.csv)|*.csv"},
      {"saveFileDialog_zrpar", FileDialogMode::Save, "Settings Dump File", "zrpar", "Settings dump file (*.zrpar)|*.zrpar"},
  };
  // The lookup returns an optional, so the ASSERT has to stop the test before the arrows below
  // dereference an empty one.
  for (const Expected& e : dialogs) {
    const std::optional<FileDialogRequest> request = fileDialogRequest(e.name);
    ASSERT_TRUE(request) << e.name;
    EXPECT_EQ(request->dialogName, e.name);
    EXPECT_EQ(request->mode, e.mode) << e.name;
    EXPECT_EQ(request->fileName, e.fileName) << e.name;
    EXPECT_EQ(request->defaultExtension, e.extension) << e.name;
    EXPECT_EQ(request->filter, e.filter) << e.name;
  }
  // Names match by case: saveFileDialog_Ini is in the table above, the same name with a small i
  // yields no request.
  EXPECT_FALSE(fileDialogRequest("saveFileDialog_ini"));
}

TEST(QtDialogs, FiltersBecomeQtNameFilters) {
  struct Case {
    const char* filter;
    QStringList expected;
  };
  // Descriptions and patterns alternate between the bars. "Text|*.txt;*.log" gains its patterns in
  // brackets, with the semicolon turned into a space, while "All (*.*)" already names its pattern
  // and is not given it twice. A description without a pattern yields no filter.
  const Case cases[] = {
      {"Configuration file (*.ini)|*.ini", {"Configuration file (*.ini)"}},
      {"Text|*.txt;*.log|All (*.*)|*.*", {"Text (*.txt *.log)", "All (*.*)"}},
      {"", {}},
      {"Dangling description", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtDialogs::qtNameFilters(c.filter), c.expected) << c.filter;
}

// A line splits at its first separators only: the last column keeps the rest of the line as
// it is, and a line with fewer separators has fewer columns.
TEST(ColumnList, SplitsALineAtItsFirstSeparatorsOnly) {
  const struct {
    const char* line;
    int columns;
    QStringList expected;
  } cases[] = {
      {"2027-01-04 13:52:10  Link lost at 13:52:10", 2, {"2027-01-04 13:52:10", "Link lost at 13:52:10"}},
      {"2027-01-04 13:52:10  a  b   c", 2, {"2027-01-04 13:52:10", "a  b   c"}},
      {"2027-01-04 13:52:10  a  b", 3, {"2027-01-04 13:52:10", "a", "b"}},
      {"no separator here", 2, {"no separator here"}},
      {"", 2, {""}},
      {"  starts with one", 2, {"", "starts with one"}},
      {"one column only  stays whole", 1, {"one column only  stays whole"}},
  };
  // The count is an upper bound: "a  b   c" after the time stays one piece with 2 columns, because
  // the single split is already used up. An empty line still gives one empty column.
  for (const auto& c : cases) EXPECT_EQ(columnsOf(QString::fromUtf8(c.line), c.columns), c.expected) << c.line;
}

TEST(PlainToolTip, MarkupAndEntitiesAreEscapedAndNothingIsAddedToAnEmptyText) {
  EXPECT_EQ(plainToolTip(QString()), QString());
  // The text is looked for inside the result rather than compared with it, which leaves room for
  // markup wrapped around the escaped text.
  const QString tip = plainToolTip(QStringLiteral("<b>x</b> & y"));
  EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
  EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; y"))) << tip.toStdString();
}

}  // namespace
}  // namespace vkc
