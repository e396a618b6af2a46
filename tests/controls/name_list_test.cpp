// Names in one line of text: all of a short list, the first twenty of a long one and a count.

#include <gtest/gtest.h>

#include "controls/name_list.h"

namespace vkc {
namespace {

QStringList numbered(int count) {
  QStringList names;
  for (int i = 1; i <= count; ++i) names << QStringLiteral("k%1").arg(i);
  return names;
}

TEST(NameList, NamesTwentyThenCountsTheRest) {
  struct Case {
    int count;
    QString text;
  };
  const QString twenty = numbered(20).join(QStringLiteral(", "));
  const Case cases[] = {
      {0, QString()},
      {1, QStringLiteral("k1")},
      {20, twenty},
      {21, twenty + QStringLiteral(" … and 1 more")},
      {100'000, twenty + QStringLiteral(" … and 99980 more")},
  };
  for (const Case& c : cases) EXPECT_EQ(nameList(numbered(c.count)), c.text) << c.count;
  EXPECT_EQ(nameList(numbered(4), QStringLiteral("; "), 2), QStringLiteral("k1; k2 … and 2 more"));
}

}  // namespace
}  // namespace vkc
