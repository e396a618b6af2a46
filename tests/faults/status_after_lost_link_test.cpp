// A link lost in the middle of a parameter sweep leaves the communication error on the status
// line: the sweep must not bring back the "Connected" it found there when it started.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

TEST(StatusAfterLostLink, SweepKeepsTheCommunicationErrorItMet) {
  struct Case {
    const char* name;
    const char* lost;    // the requests that go unanswered
    const char* button;  // clicked before the cycle, if any
  };
  const Case cases[] = {
      {"cyclic read, bulk request", "?PX", nullptr},
      {"cyclic read, single value", "?PR", nullptr},
      {"Read Config", "?PX", "button_ReadConfig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form1Harness h;
    h.connect();
    ASSERT_EQ(h.control("label_status").text(), QStringLiteral("Connected"));
    const std::string lost = c.lost;
    h.simLink.lose = [lost](const std::string& payload) { return payload.rfind(lost, 0) == 0; };
    if (c.button) h.control(c.button).click();
    h.form.CommunicationManagement();
    EXPECT_FALSE(h.form.link().gbServiceComOK);
    // The lost request's message stays, after since when the controller is gone.
    const QRegularExpression shown(
        QStringLiteral("^Controller gone since \\d\\d:\\d\\d:\\d\\d \u2014 Communication error with Device$"));
    EXPECT_TRUE(shown.match(h.control("label_status").text()).hasMatch()) << h.control("label_status").text().toStdString();
  }
}

TEST(StatusAfterLostLink, SweepThatSucceedsBringsBackTheStatusItFound) {
  Form1Harness h;
  h.connect();
  h.control("button_ReadConfig").click();
  h.form.CommunicationManagement();
  EXPECT_TRUE(h.form.link().gbServiceComOK);
  EXPECT_EQ(h.control("label_status").text().toStdString(), "Connected");
}

}  // namespace
}  // namespace vkc::test
