/*
 * Checks two pure functions behind the file dialogs: the lookup that turns a dialog name into its
 * preset request, and the conversion of filter strings into the list form that Qt expects. No
 * dialog is opened.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "controls/file_dialogs.h"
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
  // Only the save dialogs carry a default extension; for the open dialogs it is empty.
  const Expected dialogs[] = {
      {"openFileDialog_Ini", FileDialogMode::Open, "Configuration file", "", "Configuration file (*.ini)|*.ini"},
      {"saveFileDialog_Ini", FileDialogMode::Save, "Configuration file", "ini", "Configuration file (*.ini)|*.ini"},
      {"openFileDialog_hex", FileDialogMode::Open, "Firmware", "", "HEX firmware file (*.hex)|*.hex"},
      {"openFileDialog_LUT", FileDialogMode::Open, "Lookup Table", "", "CSV text file (*.csv)|*.csv"},
      {"saveFileDialog_CSV", FileDialogMode::Save, "", "csv", "CSV text file (*.csv)|*.csv"},
      {"saveFileDialog_zrpar", FileDialogMode::Save, "Settings Dump File", "zrpar", "Settings dump file (*.zrpar)|*.zrpar"},
  };
  for (const Expected& e : dialogs) {
    const std::optional<FileDialogRequest> request = fileDialogRequest(e.name);
    ASSERT_TRUE(request) << e.name;
    EXPECT_EQ(request->dialogName, e.name);
    EXPECT_EQ(request->mode, e.mode) << e.name;
    EXPECT_EQ(request->fileName, e.fileName) << e.name;
    EXPECT_EQ(request->defaultExtension, e.extension) << e.name;
    EXPECT_EQ(request->filter, e.filter) << e.name;
  }
  // Names are matched with their case: saveFileDialog_Ini exists, but this spelling gives no
  // request.
  EXPECT_FALSE(fileDialogRequest("saveFileDialog_ini"));
}

TEST(QtDialogs, FiltersBecomeQtNameFilters) {
  struct Case {
    const char* filter;
    QStringList expected;
  };
  // A filter alternates description and patterns, separated by bars. Patterns missing from the
  // description are added in parentheses with spaces for the semicolons, so "Text" with
  // "*.txt;*.log" becomes "Text (*.txt *.log)", while "All (*.*)" stays as it is. A description
  // without patterns gives no entry.
  const Case cases[] = {
      {"Configuration file (*.ini)|*.ini", {"Configuration file (*.ini)"}},
      {"Text|*.txt;*.log|All (*.*)|*.*", {"Text (*.txt *.log)", "All (*.*)"}},
      {"", {}},
      {"Dangling description", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtDialogs::qtNameFilters(c.filter), c.expected) << c.filter;
}

}  // namespace
}  // namespace vkc
