#include <gtest/gtest.h>

#include <string>

#include "params/display_string.h"

namespace vkc {
namespace {

bool broken(const std::string& text) { return check_DisplayString(text.data(), text.size()); }

TEST(DisplayString, ChecksFieldsInCurlyBrackets) {
  struct Case {
    std::string text;
    bool broken;
  };
  const Case cases[] = {
      {"Object {1000;1;3;6}\xB0" "C", false},
      {"{1000;2;3;6;1;F}\xB0" "F", false},
      {"plain text without brackets", false},
      {"", false},
      {"{1000;1;6;13}", false},               // the largest allowed digits
      {"{1000;1;7;6}", true},                 // 7 fractional digits
      {"{1000;1;3;14}", true},                // 14 digits
      {"{1000;1;3}", true},                   // 3 items
      {"{1000;1;3;6;1}", true},               // 5 items
      {"{1000;1;3;6", true},                  // never closed
      {"{1000{;1;3;6}", true},                // a bracket opened inside a field
      {"{1000;1;3;6;1;F{}", true},            // "{" before the closing bracket
      {"A {1000;1;3;6} B {1010;2;1;4}", false},
      {"A {1000;1;3;6} B {x}", true},
      {"{ERRMSG}{1000;1;3", false},           // the controller's own error text
      {"{ERRINF} anything {", false},
  };
  for (const Case& c : cases) EXPECT_EQ(broken(c.text), c.broken) << c.text;
}

TEST(DisplayString, LooksForTheClosingBracketOnlyUpToPosition99) {
  // Opened at 50, closed at 105: too far.
  std::string late = std::string(50, 'a') + "{1000;1;3;6" + std::string(105 - 61, ' ') + "}";
  ASSERT_EQ(late.find('}'), 105U);
  EXPECT_TRUE(broken(late));
  // Opened at 120: the bracket is not searched for, the items still are.
  EXPECT_FALSE(broken(std::string(120, 'a') + "{1000;1;3;6}"));
  EXPECT_TRUE(broken(std::string(120, 'a') + "{1000;1;3}"));
  // Closed exactly at 99 is found.
  std::string edge = std::string(88, 'a') + "{1000;1;3;6}";
  ASSERT_EQ(edge.find('}'), 99U);
  EXPECT_FALSE(broken(edge));
}

}  // namespace
}  // namespace vkc
