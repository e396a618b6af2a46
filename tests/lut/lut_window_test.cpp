// The "Lookup Table" page in the window, against the in-process simulated controller: loading
// a file, the page-wise download with its progress and texts, busy answers, a broken link, the
// channel status and hints, and start and cancel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "lut/lut_channel.h"
#include "lut/lut_download.h"
#include "sim/modules/lookup_table_executor.h"
#include "tests/lut/lut_window_fixture.h"

namespace vkc::test {
namespace {

using namespace std::chrono_literals;

// GoogleTest builds a new LutPage for each test, so no table, connection or flag carries over. A
// test that needs the controller has to call connect() itself, and the helpers from LutWindow can
// be called unqualified.
struct LutPage : ::testing::Test, LutWindow {};

// The page numbers of the table pages sent, and "check" for each table check, in order.
std::vector<std::string> tableRequests(const SimFrameLink& link) {
  // The result keeps repeats and order, so a page that was put off and sent again appears twice.
  // Tests clear simLink.sent first when they want just the requests from that point on.
  std::vector<std::string> requests;
  for (const SentRequest& sent : link.sent) {
    if (sent.payload == "?LT2") requests.push_back("check");
    if (sent.payload.rfind("?LT1", 0) == 0) {
      EXPECT_EQ(sent.start, '#') << "table requests go out as control frames";
      // 4 characters of command, 8 hex digits of page number and 512 hex digits of data make 524.
      // The data is 256 bytes, which is 32 records of two 4-byte words; a short last page is still
      // sent at full length.
      EXPECT_EQ(sent.payload.size(), 524U);
      // The page number is parsed as hexadecimal and returned in decimal, so "?LT10000000A..."
      // would be listed as "10".
      requests.push_back(std::to_string(std::stoul(sent.payload.substr(4, 8), nullptr, 16)));
    }
  }
  return requests;
}

TEST_F(LutPage, LoadingAFile) {
  connect();
  EXPECT_FALSE(control("button_LUT_Download").enabled());
  EXPECT_TRUE(control("button_LUT_LoadCSVFile").enabled());
  control("button_LUT_LoadCSVFile").click();  // cancelled
  ASSERT_EQ(dialogs.fileRequests.size(), 1U);
  EXPECT_EQ(dialogs.fileRequests[0].dialogName, QStringLiteral("openFileDialog_LUT"));
  EXPECT_EQ(dialogs.fileRequests[0].fileName, QStringLiteral("Lookup Table"));
  EXPECT_EQ(dialogs.fileRequests[0].filter, QStringLiteral("CSV text file (*.csv)|*.csv"));
  EXPECT_TRUE(info().isEmpty());

  EXPECT_EQ(control("label_LUT_LoadedFile").text(), QStringLiteral("No Lookup Table loaded"));
  load("Instruction;Field 1;Field 2\r\nWAIT;TIME;1000\r\nEOF;;\r\n", "a.csv");
  EXPECT_EQ(info(), QStringLiteral("Lookup Table loaded successfully"));
  EXPECT_EQ(control("label_LUT_LoadedFile").text(), QStringLiteral("Loaded: a.csv (2 records)"));
  EXPECT_TRUE(control("button_LUT_Download").enabled());
  EXPECT_TRUE(dialogs.messages().empty());

  // A bad file: the box and the info label say why, and nothing can be downloaded until a
  // file loads; the table loaded before is not what the user last picked.
  load("Instruction;Field 1;Field 2\nWAIT;TIME;1000\nLIN_RAMP_TIME;9;20.0\nEOF;;\n", "b.csv");
  EXPECT_EQ(info(), QStringLiteral("Error during Enumeration."));
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Error in Field1 Value Range on Line 3 (min Value is 10ms)"));
  EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Lookup Table Error"));
  EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Error);
  EXPECT_EQ(dialogs.messages()[0].buttons, MessageButtons::OK);
  EXPECT_FALSE(control("button_LUT_Download").enabled());
  EXPECT_EQ(control("label_LUT_LoadedFile").text(), QStringLiteral("No Lookup Table loaded"));

  connect();
  form.flags().gbButton_LUT_Download = true;  // a click that came before the failed load
  simLink.sent.clear();
  downloadToEnd();
  EXPECT_TRUE(tableRequests(simLink).empty());
  EXPECT_EQ(info(), QStringLiteral("No Lookup Table loaded. Please load a CSV File first."));

  load("Instruction;Field 1;Field 2\nWAIT;TIME;2000\nWAIT;TIME;3000\nEOF;;\n", "c.csv");
  EXPECT_EQ(control("label_LUT_LoadedFile").text(), QStringLiteral("Loaded: c.csv (3 records)"));
  ASSERT_TRUE(control("button_LUT_Download").enabled());
  control("button_LUT_Download").click();
  downloadToEnd();
  EXPECT_EQ(info(), QStringLiteral("Download Successful"));
  EXPECT_EQ(sim.device().lookupTables().memory().record(0).word1, 2000U);
  EXPECT_EQ(sim.device().lookupTables().memory().record(2).instruction(), 0xFE);
}

TEST_F(LutPage, ThirtyThreeRecordsGoOutInTwoPages) {
  connect();
  load(tableOf(33));
  control("button_LUT_Download").click();
  simLink.sent.clear();

  // The first cycle after the click takes the flag and shows the start text without sending a
  // page. Pages begin in the second cycle, one per cycle, and the table check gets a cycle of its
  // own after the last page.
  cycle();
  EXPECT_EQ(progress(), 1);
  EXPECT_EQ(info(), QStringLiteral("Start Erasing..."));
  EXPECT_TRUE(tableRequests(simLink).empty());
  EXPECT_FALSE(form.flags().gbButton_LUT_Download);
  cycle();
  // 3168 is 32 records per page times 99, so the pages scale to 99 and the last percent is left
  // for the check. One page of 33 records gives 96; the result is cut to a whole number.
  EXPECT_EQ(progress(), 96);  // 1 x 3168 / 33
  EXPECT_EQ(info(), QStringLiteral("Downloading..."));
  cycle();
  EXPECT_EQ(progress(), 99);
  EXPECT_EQ(info(), QStringLiteral("Analyzing Data..."));
  cycle();
  EXPECT_EQ(progress(), 100);
  EXPECT_EQ(info(), QStringLiteral("Download Successful"));
  EXPECT_EQ(tableRequests(simLink), (std::vector<std::string>{"0", "1", "check"}));

  // The words least significant byte first: WAIT;TIME;1 is 05 01 00 00 01 00 00 00.
  const std::vector<std::string> pages = simLink.payloadsStartingWith("?LT1");
  // After the 12 characters of command and page number, the first record fills 16 more, which
  // gives the 28 compared here.
  EXPECT_EQ(pages[0].substr(0, 28), "?LT1000000000501000001000000");
  // Page 1: the EOF record with the CRC, then zeros to the end of the page.
  EXPECT_EQ(pages[1].substr(12, 8), "FE000000");
  // The EOF record's second word, at characters 20 to 27, is left out of the comparison. The zeros
  // start at 28 and run for the remaining 524 - 28 = 496 characters.
  EXPECT_EQ(pages[1].substr(28), std::string(496, '0'));
  cycle();
  EXPECT_EQ(control("label_LUT1_Status").text(), QStringLiteral("Ready (Data Table OK)"));
  EXPECT_EQ(control("label_LUT2_Status").text(), QStringLiteral("Ready (Data Table OK)"));

  // 32 records fill one page exactly.
  load(tableOf(32));
  // With 32 records, page 0 is also the last one: the bar goes from 1 straight to 99, and the
  // check follows without an empty page 1.
  control("button_LUT_Download").click();
  simLink.sent.clear();
  cycle();
  cycle();
  EXPECT_EQ(progress(), 99);
  EXPECT_EQ(info(), QStringLiteral("Analyzing Data..."));
  cycle();
  EXPECT_EQ(tableRequests(simLink), (std::vector<std::string>{"0", "check"}));
}

TEST_F(LutPage, BusyAnswersRepeatTheSameRequest) {
  connect();
  load(tableOf(70));
  // 70 records need three pages (32 + 32 + 6), so with the check there are four requests to get
  // accepted. With every second one put off that takes seven, and the 2nd, 4th and 6th are the
  // busy ones.
  sim.device().lookupTables().settings().busyEvery = 2;
  control("button_LUT_Download").click();
  simLink.sent.clear();
  cycle();
  cycle();  // page 0 taken
  // One page of 70 records is 3168 / 70, cut to 45. A busy answer leaves the bar there, because
  // only an accepted page counts.
  EXPECT_EQ(progress(), 45);
  cycle();  // page 1: busy
  EXPECT_EQ(info(), QStringLiteral("Device is Busy. Waiting..."));
  EXPECT_EQ(progress(), 45);
  downloadToEnd();
  EXPECT_EQ(info(), QStringLiteral("Download Successful"));
  EXPECT_EQ(progress(), 100);
  // Every second request was put off: pages 1 and 2 and the check each went twice.
  EXPECT_EQ(tableRequests(simLink), (std::vector<std::string>{"0", "1", "1", "2", "2", "check", "check"}));
  EXPECT_TRUE(sim.device().lookupTables().memory().ready());
}

TEST_F(LutPage, AControllerThatStaysBusyEndsTheDownloadAndANewOneCanStart) {
  connect();
  load(tableOf(70));
  sim.device().lookupTables().settings().busyEvery = 1;  // every page and check: busy
  control("button_LUT_Download").click();
  simLink.sent.clear();
  const int cycles = downloadToEnd(2 * static_cast<int>(LutDownload::kMaxBusyAnswers));
  EXPECT_LT(cycles, 2 * static_cast<int>(LutDownload::kMaxBusyAnswers));
  EXPECT_EQ(info(), QStringLiteral("Device stayed busy. Please Try again."));
  EXPECT_EQ(tableRequests(simLink), std::vector<std::string>(LutDownload::kMaxBusyAnswers, "0"));
  EXPECT_TRUE(form.link().gbServiceComOK);

  // Only busy answers in a row count: a page taken in between starts the count again.
  control("button_LUT_Download").click();
  const auto busyCycles = [&](std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) cycle();
  };
  busyCycles(LutDownload::kMaxBusyAnswers);  // the click's cycle, then one short of the bound
  sim.device().lookupTables().settings().busyEvery = 0;
  cycle();  // page 0 taken
  sim.device().lookupTables().settings().busyEvery = 1;
  busyCycles(LutDownload::kMaxBusyAnswers - 1);
  EXPECT_EQ(info(), QStringLiteral("Device is Busy. Waiting..."));
  EXPECT_TRUE(downloading());
  sim.device().lookupTables().settings().busyEvery = 0;
  downloadToEnd();
  EXPECT_EQ(info(), QStringLiteral("Download Successful"));
}

TEST_F(LutPage, AnswersADownloadCannotGoOnWithEndIt) {
  connect();
  load(tableOf(3));
  // An error answer counts as a failed query: the connection is declared lost.
  sim.faults().errorPrefix = "?LT2";
  control("button_LUT_Download").click();
  downloadToEnd();
  EXPECT_EQ(info(), QStringLiteral("Communication Timeout. Please Try again."));
  // The bar stays at 99, since the single page was accepted and just the check failed.
  EXPECT_EQ(progress(), 99);
  EXPECT_FALSE(form.link().gbServiceComOK);

  // The controller refuses the table (3): the page it holds is not the one sent.
  sim.faults().clear();
  connect();
  // Debug output has to be on before the download runs, or the text looked for at the end would
  // not be there.
  control("checkBox_EnableDebugOutput").setChecked(true);
  control("button_LUT_Download").click();
  cycle();
  cycle();
  std::array<std::uint8_t, 256> garbage{};
  garbage.fill(0x11);
  // Both cycles are over, so page 0 is already in the controller and the check is still to come.
  // Overwriting the page directly in the simulation makes that check fail without disturbing the
  // link.
  sim.device().lookupTables().page(sim.device(), 0, garbage);
  cycle();
  EXPECT_EQ(info(), QStringLiteral("Error. Unexpected Status. Please Try again."));
  // A refused table is a valid answer, so the connection stays up, unlike after the error answer
  // above.
  EXPECT_TRUE(form.link().gbServiceComOK);
  cycle();
  EXPECT_EQ(control("label_LUT1_Status").text(), QStringLiteral("Table Data not valid"));
  const QString debugText = control("textBox_debug").text();
  EXPECT_TRUE(debugText.contains(QStringLiteral("unexpected answer \"3\" to the table check")))
      << debugText.toStdString();
}

TEST_F(LutPage, ALinkLostDuringTheDownloadEndsItAndARetrySucceeds) {
  connect();
  load(tableOf(70));
  control("button_LUT_Download").click();
  // Page 1 never reaches the controller.
  simLink.lose = [](const std::string& payload) { return payload.rfind("?LT100000001", 0) == 0; };
  downloadToEnd();
  EXPECT_EQ(info(), QStringLiteral("Communication Timeout. Please Try again."));
  EXPECT_FALSE(form.link().gbServiceComOK);
  simLink.lose = {};
  connect();
  simLink.sent.clear();
  control("button_LUT_Download").click();
  downloadToEnd();
  EXPECT_EQ(info(), QStringLiteral("Download Successful"));
  // The retry begins again at page 0 and does not resume at page 1, where the first attempt
  // stopped.
  EXPECT_EQ(tableRequests(simLink), (std::vector<std::string>{"0", "1", "2", "check"}));

  // The link breaks after the lookup tables' turn in the cycle (the device state read): the
  // download ends there too, rather than going on after the reconnection with a controller that
  // may have lost its pages.
  control("button_LUT_Download").click();
  // These two cycles start the download and send page 0. The break comes in the third, with pages
  // still outstanding.
  cycle();
  cycle();
  simLink.lose = [](const std::string& payload) { return payload == "?DS"; };
  cycle();
  EXPECT_FALSE(form.link().gbServiceComOK);
  EXPECT_EQ(info(), QStringLiteral("Communication Timeout. Please Try again."));
  simLink.lose = {};
  connect();
  simLink.sent.clear();
  cycle();
  // Reconnecting alone must not revive the ended download; it takes another click.
  EXPECT_TRUE(tableRequests(simLink).empty());
  control("button_LUT_Download").click();
  downloadToEnd();
  EXPECT_EQ(info(), QStringLiteral("Download Successful"));
}

// While a download runs (or waits to begin), "Load CSV File" is disabled and a click on it
// reads nothing: the page keeps naming the file whose records go out. Once it has ended the
// button is usable again, and a new load starts the bar over.
TEST_F(LutPage, NoFileLoadsWhileADownloadRuns) {
  connect();
  Control& loadButton = control("button_LUT_LoadCSVFile");
  load(tableOf(70), "first.csv");
  EXPECT_TRUE(loadButton.enabled());
  control("button_LUT_Download").click();
  EXPECT_FALSE(loadButton.enabled());
  cycle();
  cycle();
  EXPECT_FALSE(loadButton.enabled());
  dialogs.fileRequests.clear();
  load(tableOf(3), "second.csv");
  EXPECT_TRUE(dialogs.fileRequests.empty());
  EXPECT_EQ(control("label_LUT_LoadedFile").text(), QStringLiteral("Loaded: first.csv (70 records)"));
  EXPECT_EQ(info(), QStringLiteral("Downloading..."));
  downloadToEnd();
  EXPECT_EQ(info(), QStringLiteral("Download Successful"));
  EXPECT_EQ(sim.device().lookupTables().memory().end(), 69U);
  EXPECT_TRUE(loadButton.enabled());

  load(tableOf(3), "second.csv");
  EXPECT_EQ(control("label_LUT_LoadedFile").text(), QStringLiteral("Loaded: second.csv (3 records)"));
  EXPECT_EQ(progress(), 0);
  control("button_LUT_Download").click();
  downloadToEnd();
  EXPECT_EQ(sim.device().lookupTables().memory().end(), 2U);
}

// A download that the link ends gives the button back at once, before any later cycle.
TEST_F(LutPage, ALostLinkEndsTheDownloadAndAllowsALoad) {
  connect();
  load(tableOf(70));
  control("button_LUT_Download").click();
  cycle();
  simLink.lose = [](const std::string& payload) { return payload.rfind("?LT", 0) == 0; };
  cycle();
  EXPECT_FALSE(form.link().gbServiceComOK);
  EXPECT_EQ(info(), QStringLiteral("Communication Timeout. Please Try again."));
  EXPECT_TRUE(control("button_LUT_LoadCSVFile").enabled());
}

TEST_F(LutPage, NothingLoadedNothingSent) {
  connect();
  form.flags().gbButton_LUT_Download = true;  // as a click would, had the button been usable
  simLink.sent.clear();
  cycle();
  cycle();
  EXPECT_TRUE(tableRequests(simLink).empty());
  // Once connected, the request is used up even though there is nothing to send, so the message
  // does not come back in each later cycle.
  EXPECT_FALSE(form.flags().gbButton_LUT_Download);
  EXPECT_EQ(info(), QStringLiteral("No Lookup Table loaded. Please load a CSV File first."));
  EXPECT_EQ(progress(), 0);
}

TEST(LutStatusText, EveryStatus) {
  const struct {
    int status, index;
    const char* text;
  } cases[] = {
      {0, 0, "Not Initialized"},       {1, 0, "Table Data not valid"},
      {2, 0, "Analyzing Data Table"},  {3, 0, "Ready (Data Table OK)"},
      {4, 0, "Executing Line 2"},      {4, 8191, "Executing Line 8193"},
      {5, 0, "Max Nr of Sub Tables exceeded"}, {6, 0, "Sub Table ID not found!"},
      {7, 0, "Unknown Status Nr. 7"},  {-1, 0, "Unknown Status Nr. -1"},
  };
  for (const auto& c : cases) EXPECT_EQ(LUT_StatusText(c.status, c.index), QLatin1String(c.text)) << c.status;
}

TEST_F(LutPage, ChannelStatusAndHints) {
  connect();
  cycle();
  EXPECT_EQ(control("label_LUT1_Status").text(), QStringLiteral("Not Initialized"));
  // No table runs: nothing to cancel.
  EXPECT_FALSE(control("button_LUT1_Cancel").enabled());
  EXPECT_FALSE(control("button_LUT2_Cancel").enabled());
  // The simulated controller starts with "Static OFF" and the temperature controller.
  EXPECT_EQ(control("label_LUT_Hint1").text(), QStringLiteral("Please set 'Output Enable' to 'Live OFF/ON' on the 'Operation' page"));
  ASSERT_TRUE(sim.setParameter(0x00020002, 1, 2));  // Live OFF/ON
  ASSERT_TRUE(sim.setParameter(0x00020000, 2, 0));  // Static Current/Voltage
  form.flags().gbButton_ReadConfig_Clicked = true;
  cycle();
  cycle();
  EXPECT_EQ(control("label_LUT_Hint1").text(), QString());
  EXPECT_EQ(control("label_LUT_Hint2").text(),
            QStringLiteral("Please set 'Output Stage Control Input Selection' to 'Temperature Controller' on the 'Operation' page"));

  // Executing the first record is line 2 of the file.
  load("Instruction;Field 1;Field 2\nWAIT;FOREVER;\nEOF;;\n");
  control("button_LUT_Download").click();
  downloadToEnd();
  control("button_LUT1_Start").click();
  cycle();
  cycle();
  EXPECT_EQ(control("label_LUT1_Status").text(), QStringLiteral("Executing Line 2"));
  EXPECT_EQ(control("label_LUT2_Status").text(), QStringLiteral("Ready (Data Table OK)"));
  EXPECT_TRUE(control("button_LUT1_Cancel").enabled());
  EXPECT_FALSE(control("button_LUT2_Cancel").enabled());
  EXPECT_EQ(simLink.payloadsStartingWith("?VRCB2301").size(), 1U) << "the index is read while executing only";

  // A status read that fails shows "Not Initialized" for that cycle.
  simLink.lose = [](const std::string& payload) { return payload.rfind("?VRCB2201", 0) == 0; };
  cycle();
  EXPECT_EQ(control("label_LUT1_Status").text(), QStringLiteral("Not Initialized"));
  EXPECT_FALSE(form.link().gbServiceComOK);
}

TEST_F(LutPage, StartAndCancelInOneCycleAndEntriesThatAreNoNumbers) {
  connect();
  control("textBox_LUT2_TableToExe").setText(QStringLiteral(" 7 "));
  control("textBox_LUT2_NrOfRep").setText(QStringLiteral("-3"));
  control("button_LUT2_Start").click();
  control("button_LUT2_Cancel").click();
  simLink.sent.clear();
  cycle();
  // The order matters: table ID and repetitions have to arrive before the start that uses them,
  // and the cancel goes last. Spaces around the 7 are ignored, and -3 is sent as the 32-bit two's
  // complement FFFFFFFD.
  EXPECT_EQ(simLink.payloadsStartingWith("VS"),
            (std::vector<std::string>{"VSCB2A0200000007", "VSCB2C02FFFFFFFD", "VSCB200200000001", "VSCB210200000001"}));
  for (const std::string& payload : simLink.payloadsStartingWith("VS")) {
    EXPECT_EQ(std::find_if(simLink.sent.begin(), simLink.sent.end(),
                           [&](const SentRequest& s) { return s.payload == payload; })
                  ->start,
              '%')
        << "service frames";
  }
  EXPECT_FALSE(form.flags().gbButton_LUT2_Start);
  EXPECT_FALSE(form.flags().gbButton_LUT2_Cancel);

  const struct {
    const char* button;
    const char* box;
    const char* text;
    const char* message;
  } cases[] = {
      {"button_LUT1_Start", "textBox_LUT1_TableToExe", "abc", "CH1 Table ID to execute is out of Range"},
      {"button_LUT1_Start", "textBox_LUT1_NrOfRep", "2147483648", "CH1 Nr of Executions is out of Range"},
      {"button_LUT2_Start", "textBox_LUT2_TableToExe", "", "CH2 Table ID to execute is out of Range"},
      {"button_LUT2_Start", "textBox_LUT2_NrOfRep", "1.5", "CH2 Nr of Executions is out of Range"},
  };
  for (const auto& c : cases) {
    // All four boxes get valid entries before one is spoiled, so the message can come from that
    // box alone. 2147483648 is one more than a signed 32-bit number can hold.
    control("textBox_LUT1_TableToExe").setText(QStringLiteral("0"));
    control("textBox_LUT1_NrOfRep").setText(QStringLiteral("1"));
    control("textBox_LUT2_TableToExe").setText(QStringLiteral("0"));
    control("textBox_LUT2_NrOfRep").setText(QStringLiteral("1"));
    control(c.box).setText(QLatin1String(c.text));
    control(c.button).click();
    // The entries are checked in the cycle, not in the click, so clearing the dialogs here does
    // not lose the message.
    dialogs.clear();
    simLink.sent.clear();
    cycle();
    // Both entries are checked before anything is written: a bad repetition count also holds back
    // the valid table ID.
    EXPECT_TRUE(simLink.payloadsStartingWith("VS").empty()) << c.message;
    ASSERT_EQ(dialogs.messages().size(), 1U) << c.message;
    EXPECT_EQ(dialogs.messages()[0].text, QLatin1String(c.message));
    EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Lookup Table Error"));
  }
}

// A start or download asked for while no controller is connected would act on whichever one
// connects next.
TEST_F(LutPage, StartAndDownloadNeedAConnection) {
  control("checkBox_EnableDebugOutput").setChecked(true);
  load(tableOf(3));
  cycle();
  EXPECT_FALSE(control("button_LUT1_Start").enabled());
  EXPECT_FALSE(control("button_LUT_Download").enabled());
  control("button_LUT1_Start").click();
  control("button_LUT_Download").click();
  EXPECT_FALSE(form.flags().gbButton_LUT1_Start);
  EXPECT_FALSE(form.flags().gbButton_LUT_Download);
  EXPECT_EQ(control("label_LUT1_Status").text(), QStringLiteral("N/A"));

  connect();
  EXPECT_TRUE(control("button_LUT_Download").enabled());
  control("button_LUT1_Start").click();
  control("button_LUT_Download").click();
  // The link goes before the cycle serves them (chosen again, say): both are dropped.
  form.link().gbServiceComOK = false;
  form.link().gbBootloaderComOK = false;
  cycle();
  connect();
  cycle();
  EXPECT_FALSE(form.flags().gbButton_LUT1_Start);
  EXPECT_FALSE(form.flags().gbButton_LUT_Download);
  EXPECT_TRUE(simLink.payloadsStartingWith("VS").empty());
  EXPECT_TRUE(simLink.payloadsStartingWith("?LT1").empty());
  EXPECT_TRUE(control("textBox_debug").text().contains(
      QStringLiteral("Lookup Table Download not carried out: the connection was lost")));

  // A download under way when the link is chosen again ends; the rest of the table does not go
  // to the controller that connects next.
  load(tableOf(200));
  control("button_LUT_Download").click();
  cycle();
  cycle();
  ASSERT_EQ(info(), QStringLiteral("Downloading..."));
  form.link().gbServiceComOK = false;
  form.link().gbBootloaderComOK = false;
  cycle();
  EXPECT_EQ(info(), QStringLiteral("Communication Timeout. Please Try again."));
  connect();
  simLink.sent.clear();
  for (int i = 0; i < 5; ++i) cycle();
  EXPECT_TRUE(simLink.payloadsStartingWith("?LT").empty());
}

}  // namespace
}  // namespace vkc::test
