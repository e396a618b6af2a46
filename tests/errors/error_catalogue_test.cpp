/*
 * Checks the lookup from error number to text: exact entries, numbers that share a text, and
 * numbers that have none.
 */
#include <gtest/gtest.h>

#include "errors/error_catalogue.h"

namespace vkc {
namespace {

TEST(ErrorCatalogue, GivesTheTextOfEveryNumber) {
  EXPECT_EQ(GetErrorText(0), QStringLiteral("No Error"));
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(GetErrorText(n), QStringLiteral("Processor Error:\nMCU system malfunction")) << n;
  EXPECT_EQ(GetErrorText(20), GetErrorText(21));
  EXPECT_EQ(GetErrorText(183), QStringLiteral("Communication Watchdog"));
  EXPECT_EQ(GetErrorText(186).left(46), QStringLiteral("Display Format Argument String: Parameter Inst"));
  // Gaps between known numbers, a negative and the largest int must all give the placeholder, so
  // callers need no range check.
  for (int n : {13, 62, 99, 174, 179, 187, -1, 2147483647}) EXPECT_EQ(GetErrorText(n), QStringLiteral("...")) << n;
  // One ellipsis character, not three full stops.
  EXPECT_TRUE(GetErrorText(164).contains(QStringLiteral("acknowledge,\u2026)")));
}

}  // namespace
}  // namespace vkc
