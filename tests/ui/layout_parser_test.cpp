/*
 * Feeds layout descriptions as strings to parseLayout and checks the node tree or the error text
 * that comes back. Included files come from an in-memory table through a reader callback, so no
 * test touches the disk. The cases cover a full description, includes, one malformed line at a
 * time and a file that includes itself. Errors are compared as whole messages, so a change of
 * wording or line counting in the parser shows up here.
 */
#include <gtest/gtest.h>

#include <QHash>

#include "controls/layout_parser.h"

namespace vkc {
namespace {

LayoutFileReader readerOf(const QHash<QString, QString>& files) {
  // The table is captured by value, so the reader stays usable after a temporary table passed to
  // readerOf is gone. A name not in the table gives nullopt, which the parser reports as an
  // include it cannot read.
  return [files](const QString& name) -> std::optional<QString> {
    if (!files.contains(name)) return std::nullopt;
    return files.value(name);
  };
}

TEST(LayoutParser, ReadsNestingTextsFlagsAttributesAndItems) {
  // Two spaces make one level. The note is indented by six like the group, so it belongs to the
  // page, and the blank line before it does not end the nesting.
  const QString text =
      "# comment\n"
      "window Form1 \"Title \" size=922x716\n"
      "  tabs tabs1\n"
      "    page page1 \"First \\\"one\\\"\"\n"
      "      group group1 \"CH1 Values\" hidden\n"
      "        row label_PAR_X caption=\"Set Current [A]\"\n"
      "        combobox comboBox_Y items \"\" \"a b\" \"c\\td\" selected=1\n"
      "\n"
      "      note \"*Reset required\"\n"
      "  timer timer_com interval=100 disabled\n";
  const LayoutParseResult result = parseLayout("w.layout", text, readerOf({}));
  ASSERT_TRUE(result.ok()) << result.error.toStdString();
  ASSERT_EQ(result.nodes.size(), 1u);
  const LayoutNode& window = result.nodes[0];
  EXPECT_EQ(window.text, "Title ");
  EXPECT_EQ(window.attribute("size"), "922x716");
  ASSERT_EQ(window.children.size(), 2u);
  const LayoutNode& page = window.children[0].children[0];
  EXPECT_EQ(page.text, "First \"one\"");
  ASSERT_EQ(page.children.size(), 2u);
  const LayoutNode& group = page.children[0];
  EXPECT_TRUE(group.hasFlag("hidden"));
  EXPECT_EQ(group.children[0].kind, LayoutKind::Row);
  EXPECT_EQ(group.children[0].attribute("caption"), "Set Current [A]");
  const LayoutNode& combo = group.children[1];
  // The empty first item is kept, and the escape \t arrives as a real tab character.
  EXPECT_EQ(combo.items, (QStringList{"", "a b", "c\td"}));
  EXPECT_EQ(combo.attribute("selected"), "1");
  EXPECT_EQ(combo.line, 7);
  EXPECT_EQ(page.children[1].kind, LayoutKind::Note);
  EXPECT_EQ(page.children[1].text, "*Reset required");
  EXPECT_TRUE(window.children[1].hasFlag("disabled"));
}

TEST(LayoutParser, IncludeInsertsAtItsIndentationAndReportsTheIncludedFile) {
  // Included files start at indentation zero; their lines are taken relative to the include line,
  // so p2 becomes a page of t and b1 lies one level below it.
  const auto reader = readerOf({{"p.layout", "page p2 \"Second\"\n  button b1 \"Go\"\n"},
                                {"bad.layout", "page p3\n  bogus x\n"}});
  const LayoutParseResult good =
      parseLayout("w.layout", "window W\n  tabs t\n    include p.layout\n  label l \"after\"\n", reader);
  ASSERT_TRUE(good.ok()) << good.error.toStdString();
  const LayoutNode& window = good.nodes[0];
  ASSERT_EQ(window.children.size(), 2u);
  EXPECT_EQ(window.children[0].children[0].name, "p2");
  EXPECT_EQ(window.children[0].children[0].children[0].name, "b1");
  EXPECT_EQ(window.children[0].children[0].file, "p.layout");
  // The label is back at two spaces, so it belongs to the window; the include has not shifted the
  // lines after it.
  EXPECT_EQ(window.children[1].name, "l");

  const LayoutParseResult bad = parseLayout("w.layout", "window W\n  tabs t\n    include bad.layout\n", reader);
  EXPECT_EQ(bad.error, "bad.layout:2: unknown kind \"bogus\"");
}

TEST(LayoutParser, MalformedLinesNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each text is wrong in one place. Three spaces are no whole level, while four below the window
  // are two levels at once, so the two give different errors.
  const Case cases[] = {
      {"window W\n   label x", "t:2: indentation must be a multiple of two spaces"},
      {"window W\n\tlabel x", "t:2: indent with spaces, not tabs"},
      {"  label x", "t:1: indented without a parent"},
      {"window W\n    label x", "t:2: indented deeper than one level below its parent"},
      {"frame W", "t:1: unknown kind \"frame\""},
      {"window W\n  label", "t:2: label needs a name"},
      {"window W\n  label \"text\"", "t:2: label needs a name"},
      {"window W\n  label x \"open", "t:2: text without its closing quote"},
      {"window W\n  label x \"a\\q\"", "t:2: unknown escape \\q"},
      {"window W\n  label x bold", "t:2: unknown flag \"bold\""},
      {"window W\n  label x font=9", "t:2: unknown attribute \"font\""},
      {"window W\n  label x \"a\" \"b\"", "t:2: unexpected text \"b\""},
      {"window W\n  label x\n    label y", "t:3: label cannot hold other elements"},
      {"window W\n  tabs t\n    label y", "t:3: pages belong directly into a tab control, and only pages"},
      {"window W\n  page p", "t:2: pages belong directly into a tab control, and only pages"},
      {"window W\n  include missing.layout", "t:2: cannot read included file missing.layout"},
      {"window W\n  include", "t:2: include takes one file name"},
      {"\"text\"", "t:1: a line must start with a kind"},
  };
  for (const Case& c : cases) {
    const LayoutParseResult result = parseLayout("t", c.text, readerOf({}));
    EXPECT_EQ(result.error.toStdString(), c.error) << c.text;
  }
}

TEST(LayoutParser, SelfIncludeStopsWithAnError) {
  const auto reader = readerOf({{"loop.layout", "vbox\n  include loop.layout\n"}});
  // The reader would hand out the same text without end, so the parser has to stop at a depth
  // limit and name the include line.
  const LayoutParseResult result = parseLayout("loop.layout", "vbox\n  include loop.layout\n", reader);
  EXPECT_EQ(result.error, "loop.layout:2: includes nested too deeply");
}

}  // namespace
}  // namespace vkc
