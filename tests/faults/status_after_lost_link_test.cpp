// A link lost in the middle of a parameter sweep leaves the communication error on the status
// line: the sweep must not bring back the "Connected" it found there when it started.

#include <gtest/gtest.h>

#include "tests/support/form1_harness.h"
#include "tests/support/gone_since.h"

namespace vkc::test {
namespace {

TEST(StatusAfterLostLink, SweepKeepsTheCommunicationErrorItMet) {
  struct Case {
    const char* name;
    const char* lost;    // the requests that go unanswered
    const char* button;  // clicked before the cycle, if any
    const char* status;
  };
  constexpr char kCommError[] = "Communication error with Device";
  const Case cases[] = {
      {"cyclic read, bulk request", "?PX", nullptr, kCommError},
      {"cyclic read, single value", "?PR", nullptr, kCommError},
      // The cyclic read fails before the read: the request goes with its connection.
      {"Read Config", "?PX", "button_ReadConfig", "Read Config not carried out: the connection was lost"},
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
    // The message the loss left stays, after since when the controller is gone.
    EXPECT_TRUE(showsGoneSinceThen(h.control("label_status").text(), QString::fromUtf8(c.status)))
        << h.control("label_status").text().toStdString();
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
