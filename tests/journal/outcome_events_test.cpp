// The outcomes of table downloads and tunings reach the event list; their passing progress
// texts do not.

#include <gtest/gtest.h>

#include "tests/lut/lut_window_fixture.h"

namespace vkc::test {
namespace {

struct OutcomeEvents : LutWindow, ::testing::Test {
  // Reads the list control anew at each call, so lines added by a step of the test show up in the
  // next call.
  QStringList events() { return control("listBox_Events").items(); }
  bool listed(const QString& text) {
    return std::any_of(events().begin(), events().end(),
                       [&](const QString& line) { return line.endsWith(QStringLiteral("  ") + text); });
  }
};

TEST_F(OutcomeEvents, ATableDownloadsEndIsListedWithoutItsProgress) {
  connect();
  load(tableOf(33));
  control("button_LUT_Download").click();
  downloadToEnd();
  // The wording of the list entry below is this label's text behind a prefix, so the end of the
  // download is settled here first.
  ASSERT_EQ(control("label_LUT_Download_Info").text(), QStringLiteral("Download Successful"));
  EXPECT_TRUE(listed(QStringLiteral("Lookup table download: Download Successful")))
      << events().join(QLatin1Char('\n')).toStdString();
  // Searching the joined text finds a progress text anywhere in a line, whatever prefix it may
  // have been given.
  EXPECT_FALSE(events().join(QLatin1Char('\n')).contains(QStringLiteral("Downloading...")));
  EXPECT_FALSE(events().join(QLatin1Char('\n')).contains(QStringLiteral("Analyzing Data...")));

  // A second run that breaks off is listed too, after the first.
  load(tableOf(33));
  control("button_LUT_Download").click();
  // With position 0, rfind can match only at the start, so this picks the payloads that begin with
  // "?LT".
  simLink.lose = [](const std::string& payload) { return payload.rfind("?LT", 0) == 0; };
  downloadToEnd();
  // The expected ending is taken from the label, so the list and the window must agree whatever
  // the wording of the failure is.
  EXPECT_TRUE(events().last().endsWith(QStringLiteral("Lookup table download: ") +
                                       control("label_LUT_Download_Info").text()))
      << events().join(QLatin1Char('\n')).toStdString();
}

TEST_F(OutcomeEvents, OnlyATuningsEndIsListed) {
  Control& status = control("label_AutoTune_Status");
  // Of these six texts two are ends, one good and one bad. The idle text stands between them, so
  // it would show up as a third entry if it were taken for an end.
  for (const char* text : {"Starting...", "Ramping to Target Temperature...", "Acquiring Data...",
                           "Success. Tuning Complete!", "Idle. Press Start to Tune!", "Error. Check Error Number!"}) {
    status.setText(QString::fromUtf8(text));
  }
  QStringList tuning = events().filter(QStringLiteral("Auto Tuning"));
  // An assertion rather than an expectation, because the next lines index the first two entries.
  ASSERT_EQ(tuning.size(), 2) << events().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(tuning[0].endsWith(QStringLiteral("Auto Tuning: Success. Tuning Complete!")));
  EXPECT_TRUE(tuning[1].endsWith(QStringLiteral("Auto Tuning: Error. Check Error Number!")));
}

}  // namespace
}  // namespace vkc::test
