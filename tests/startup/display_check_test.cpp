// Where the window can go: /Headless is found on the command line, and a start with a window
// where no display is named is refused with a text that names /Headless.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/display_check.h"

namespace vkc {
namespace {

TEST(DisplayCheck, AStartWithAWindowNeedsADisplayOrAChosenPlatform) {
  const struct {
    const char* title;
    std::map<std::string, QString> environment;
    bool refused;
  } cases[] = {
      {"nothing set", {}, true},
      {"empty values count as unset", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, true},
      {"an X display", {{"DISPLAY", ":0"}}, false},
      {"a Wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {"a platform chosen by the user", {{"QT_QPA_PLATFORM", "offscreen"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const QString problem = missingDisplayProblem([&c](const char* name) {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? QString() : found->second;
    });
    EXPECT_EQ(!problem.isEmpty(), c.refused) << problem.toStdString();
    if (c.refused) EXPECT_TRUE(problem.contains(QLatin1String("/Headless")));
  }
}

TEST(DisplayCheck, HeadlessIsASwitchAfterTheProgram) {
  EXPECT_TRUE(headlessRequested({"vkc-service", "/IP", "10.0.0.2", "/Headless"}));
  EXPECT_FALSE(headlessRequested({"vkc-service", "/headless"}));
  EXPECT_FALSE(headlessRequested({"/Headless"}));
  EXPECT_FALSE(headlessRequested({"vkc-service"}));
}

}  // namespace
}  // namespace vkc
