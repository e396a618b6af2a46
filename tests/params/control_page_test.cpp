// The "Control" page inside the main window against the in-process simulated controller: its
// buttons' requests are served in one cycle in their fixed order, on the control channel, and
// their results are appended to "Query Result".

#include <gtest/gtest.h>

#include "errors/error_catalogue.h"
#include "tests/params/answering_link.h"
#include "tests/params/engine_fixture.h"
#include "tests/params/german_locale.h"
#include "tests/support/form1_harness.h"
#include "tests/support/gone_since.h"

namespace vkc::test {
namespace {

// Each test fills the three text fields, clicks buttons and then runs one communication cycle. A
// click leaves a request flag behind, and the cycle turns the flags into frames. The tests check
// the result from three sides: the frames recorded in simLink.sent, the lines in the result list
// and the state of the simulated controller. A connection must stand before the clicks, and the
// frames it sends are cleared where a test counts requests. Canned replies come from the answering
// link; requests without one are answered by the simulation.
constexpr std::uint32_t kTargetTemperature = 0x00020014;  // ZrCom 3000 of the simulated device
constexpr std::uint32_t kOutputEnable = 0x00020002;       // ZrCom 2000

// The page's requests, as the simulated controller received them: control frames (the service
// features use service frames for the same requests).
std::vector<SentRequest> pageRequests(const SimFrameLink& link) {
  // The prefixes exclude one another, so a frame is added at most once and the order of sending is
  // kept. Tests rely on that order when they index the result.
  std::vector<SentRequest> found;
  for (const SentRequest& request : link.sent) {
    if (request.start != '#') continue;
    for (const char* prefix : {"?VR", "VS", "?VL", "RS"}) {
      if (request.payload.rfind(prefix, 0) == 0) found.push_back(request);
    }
  }
  return found;
}

// The harness base is constructed before the members, so simLink and form exist when answering and
// flags bind to them. The answering link is installed before connect(), so that the connection
// already runs through it, and the log is cleared afterwards so that a test sees just the frames
// of its own cycles.
struct ControlPageTest : ::testing::Test, Form1Harness {
  ControlPageTest() {
    form.requests().setEthernetLink(&answering);
    connect();
    simLink.sent.clear();
  }

  void fields(const char* id, const char* inst, const char* value = "0") {
    control("textBox_PramID").setText(QString::fromUtf8(id));
    control("textBox_ParInst").setText(QString::fromUtf8(inst));
    control("textBox_ParValue").setText(QString::fromUtf8(value));
  }
  void cycle() { form.CommunicationManagement(); }
  QStringList results() { return control("listBox_QueryResult").items(); }

  AnsweringLink answering{simLink};
  RequestFlags& flags = form.flags();
};

TEST_F(ControlPageTest, RepliesAppendTheirLines) {
  struct Case {
    const char* button;
    const char* request;
    const char* reply;
    const char* line;
  };
  // A value reply is eight hex digits shown twice, as a float and as a signed integer with the
  // same bits: C2C80000 is -100.0 and also -1027080192. A limit reply starts with two digits for
  // the type, followed by the lower and the upper limit. Type 01 reads FFFFFFFF and 00000064 as -1
  // and 100, type 00 reads C3480000 and 447A0000 as -200.0 and 1000.0, and the types 02 and FF
  // give "Unknown Type" whatever the digits after them.
  const Case cases[] = {
      {"button_ParRead", "?VR03E801", "3F800000", "Float: 1.000000E+00, Int: 1065353216"},
      {"button_ParRead", "?VR03E801", "C2C80000", "Float: -1.000000E+02, Int: -1027080192"},
      {"button_ZrParCom_ReadLimit", "?VL03E801", "01FFFFFFFF00000064", "Int: -1, 100"},
      {"button_ZrParCom_ReadLimit", "?VL03E801", "00C3480000447A0000", "Float: -2.000000E+02, 1.000000E+03"},
      {"button_ZrParCom_ReadLimit", "?VL03E801", "020000000000000000", "Unknown Type"},
      {"button_ZrParCom_ReadLimit", "?VL03E801", "FF0000000000000000", "Unknown Type"},
  };
  // 1000 is 03E8 in hex and the instance takes two more digits, hence 03E801 in the requests of
  // the table.
  fields("1000", "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    answering.answers = {{c.request, c.reply}};
    simLink.sent.clear();
    control(c.button).click();
    cycle();
    ASSERT_FALSE(results().isEmpty());
    EXPECT_EQ(results().back(), QStringLiteral("ID 1000, Inst 1: ") + QString::fromLatin1(c.line));
    ASSERT_EQ(pageRequests(simLink).size(), 1U);
    EXPECT_EQ(pageRequests(simLink)[0].start, '#');
  }
  // The list is not emptied between the cases, so this also shows that each reply appended exactly
  // one line and replaced none.
  EXPECT_EQ(results().size(), static_cast<qsizetype>(std::size(cases)));
}

TEST_F(ControlPageTest, ReadAndLimitInOneCycleAppendTheValueFirst) {
  fields("3000", "1");
  // The clicks come in the reverse of the expected order: the cycle serves the read before the
  // limits however the buttons were pressed.
  control("button_ZrParCom_ReadLimit").click();
  control("button_ParRead").click();
  cycle();
  EXPECT_EQ(results(), QStringList({QStringLiteral("ID 3000, Inst 1: Float: 2.500000E+01, Int: 1103626240"),
                                    QStringLiteral("ID 3000, Inst 1: Float: -2.000000E+02, 4.000000E+02")}));
}

TEST_F(ControlPageTest, WritesAsFloatAndAsIntegerReachTheController) {
  fields("3000", "2", "37.5");
  control("button_SetAsFloat32Param").click();
  cycle();
  EXPECT_EQ(sim.parameter(kTargetTemperature, 2), 37.5);
  ASSERT_EQ(pageRequests(simLink).size(), 1U);
  // The payload is the ID 3000 as 0BB8, the instance as 02 and the bits of the float 37.5 as
  // 42160000.
  EXPECT_EQ(pageRequests(simLink)[0].payload, "VS0BB80242160000");
  EXPECT_EQ(pageRequests(simLink)[0].start, '#');
  // A write that succeeds adds no line; only the refused writes further down do.
  EXPECT_TRUE(results().isEmpty());

  // Zero has the same bits as a float and as an integer, so the read below shows 0 in both forms.
  fields("2000", "1", "0");
  control("button_SetAsint32Param").click();
  cycle();
  EXPECT_EQ(sim.parameter(kOutputEnable, 1), 0.0);
  control("button_ParRead").click();
  cycle();
  EXPECT_EQ(results(), QStringList({QStringLiteral("ID 2000, Inst 1: Float: 0.000000E+00, Int: 0")}));
}

TEST_F(ControlPageTest, IdAndInstanceAreSentAsTheirLowBits) {
  struct Case {
    const char* id;
    const char* inst;
    const char* request;
    const char* about;  // what was sent, as the result line names it
  };
  // The ID keeps its low 16 bits and the instance its low 8. 70000 is 11170 in hex, so 1170 is
  // sent, which is 4464; 257 becomes 1; -1 becomes FFFF and FF, which are 65535 and 255. The
  // result line names the numbers that were sent, not the ones typed.
  for (const Case& c : {Case{"70000", "1", "?VR117001", "ID 4464, Inst 1"},
                        Case{"1000", "257", "?VR03E801", "ID 1000, Inst 1"},
                        Case{"-1", "-1", "?VRFFFFFF", "ID 65535, Inst 255"}}) {
    SCOPED_TRACE(c.request);
    answering.answers = {{c.request, "00000005"}};
    simLink.sent.clear();
    fields(c.id, c.inst);
    control("button_ParRead").click();
    cycle();
    ASSERT_EQ(pageRequests(simLink).size(), 1U);
    EXPECT_EQ(pageRequests(simLink)[0].payload, c.request);
    // The bits 00000005 are a tiny subnormal float, five times the smallest one, which is why the
    // float half is not zero.
    EXPECT_EQ(results().back(), QString::fromLatin1(c.about) + QStringLiteral(": Float: 7.006492E-45, Int: 5"));
  }
}

TEST_F(ControlPageTest, FieldsThatDoNotParseSendNothing) {
  struct Case {
    const char* id;
    const char* inst;
    const char* value;
    const char* button;
  };
  // Each row spoils one field: text, a fraction where an integer is needed, an empty field, an ID
  // too large for 32 bits, or 1e40, which is beyond the range of a 32-bit float. 1.5 is refused
  // only for the integer write, since the float write accepts fractions.
  const Case cases[] = {
      {"abc", "1", "0", "button_ParRead"},
      {"1000", "1.5", "0", "button_ParRead"},
      {"", "1", "0", "button_ZrParCom_ReadLimit"},
      {"99999999999", "1", "0", "button_ZrParCom_ReadLimit"},
      {"3000", "1", "x", "button_SetAsFloat32Param"},
      {"3000", "1", "1e40", "button_SetAsFloat32Param"},
      {"3000", "x", "5", "button_SetAsFloat32Param"},
      {"2000", "1", "1.5", "button_SetAsint32Param"},
      {"2000", "1", "", "button_SetAsint32Param"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.id + " " + c.inst + " " + c.value);
    fields(c.id, c.inst, c.value);
    control(c.button).click();
    cycle();
    EXPECT_TRUE(pageRequests(simLink).empty());
    EXPECT_TRUE(results().isEmpty());
    // Bad input is dropped without a frame and must not count as a communication error. Its flag
    // must be down as well, or the action could run in a later cycle.
    EXPECT_TRUE(form.link().gbServiceComOK);
    EXPECT_FALSE(flags.gbButton_ReadParameter || flags.gbButton_ReadLimit || flags.gbButton_SetAsFloatParameter ||
                 flags.gbButton_SetAsintParameter);
  }
  // The rows for ID 3000 aim at instance 1, so its starting value of 25.0 shows that no write got
  // through.
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 25.0);

  // A dropped action is no failure: the later requests of the cycle still go out.
  fields("3000", "1", "x");
  // The integer write is served before the limits and fails on the "x"; the limit request does not
  // use the value field and still gets its line.
  control("button_SetAsint32Param").click();
  control("button_ZrParCom_ReadLimit").click();
  cycle();
  EXPECT_EQ(results(), QStringList({QStringLiteral("ID 3000, Inst 1: Float: -2.000000E+02, 4.000000E+02")}));
}

// The requests not yet served when the connection drops belong to it: they are dropped, each
// with its line, and never reach the controller that connects next.
TEST_F(ControlPageTest, AFailedRequestDropsTheLaterFlags) {
  struct Case {
    const char* lost;
    int nth;  // the nth request of that kind is lost
    int linesAppended;
    bool float_, integer, reset, limit;  // dropped with the connection
  };
  // The cycle serves read, float write, integer write, reset and limits in that order. Both writes
  // send VS0BB801, so nth tells them apart: losing the first stops at the float write, losing the
  // second at the integer write. In each row the flags marked true are the requests behind the
  // lost one, and the one line, where there is one, comes from the read that was answered before.
  const Case cases[] = {
      {"?VR0BB801", 1, 0, true, true, true, true},
      {"VS0BB801", 1, 1, false, true, true, true},
      {"VS0BB801", 2, 1, false, false, true, true},
      {"RS", 1, 1, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lost) + " #" + std::to_string(c.nth));
    connect();
    simLink.sent.clear();
    control("listBox_QueryResult").setItems({});
    // The counter lives inside the lambda and starts at 0 for each case. It rises only for
    // payloads with the prefix, because && stops before ++seen for the others.
    simLink.lose = [prefix = std::string(c.lost), nth = c.nth, seen = 0](const std::string& payload) mutable {
      return payload.rfind(prefix, 0) == 0 && ++seen == nth;
    };
    // 30 parses both as a float and as an integer, so neither write is dropped for its input.
    fields("3000", "1", "30");
    const RequestGate& gate = form.requestGate();
    // The drop counters run on through all cases, so each case compares against the values taken
    // before its clicks.
    const unsigned drops[] = {gate.drops(&RequestFlags::gbButton_SetAsFloatParameter),
                              gate.drops(&RequestFlags::gbButton_SetAsintParameter),
                              gate.drops(&RequestFlags::gbButton_SendReset),
                              gate.drops(&RequestFlags::gbButton_ReadLimit)};
    for (const char* button : {"button_ParRead", "button_SetAsFloat32Param", "button_SetAsint32Param",
                               "button_ResetDevice", "button_ZrParCom_ReadLimit"}) {
      control(button).click();
    }
    cycle();
    // Cleared before the next connect(), which must not lose frames to this case.
    simLink.lose = {};

    EXPECT_FALSE(form.link().gbServiceComOK);
    EXPECT_EQ(results().size(), c.linesAppended);
    EXPECT_EQ(flags, RequestFlags{});
    EXPECT_EQ(gate.drops(&RequestFlags::gbButton_SetAsFloatParameter) - drops[0], c.float_ ? 1U : 0U);
    EXPECT_EQ(gate.drops(&RequestFlags::gbButton_SetAsintParameter) - drops[1], c.integer ? 1U : 0U);
    EXPECT_EQ(gate.drops(&RequestFlags::gbButton_SendReset) - drops[2], c.reset ? 1U : 0U);
    // The limits come last in the cycle, so they are dropped in all four cases, and the status
    // label ends with their message.
    EXPECT_EQ(gate.drops(&RequestFlags::gbButton_ReadLimit) - drops[3], 1U);
    EXPECT_TRUE(showsGoneSinceThen(control("label_status").text(),
                                   QStringLiteral("Read Limit not carried out: the connection was lost")))
        << control("label_status").text().toStdString();

    // The next connection gets none of them.
    connect();
    cycle();
    EXPECT_TRUE(simLink.payloadsStartingWith("?VL").empty());
    // The log still holds the frames of the broken cycle. The link records a frame even when it
    // loses it, so the last case counts its own lost RS, while in the other cases the reset was
    // dropped before sending. Either way the controller did not receive it and is not rebooting.
    EXPECT_EQ(simLink.payloadsStartingWith("RS").size(), c.reset ? 0U : 1U);
    EXPECT_EQ(results().size(), c.linesAppended);
    EXPECT_FALSE(sim.rebooting());
  }
}

// The simulated controller refuses these as a controller does, with an error answer; the page
// says which request was refused and why before the connection is dropped.
TEST_F(ControlPageTest, ErrorAnswersAppendTheirNumberAndTextBeforeTheConnectionDrops) {
  struct Case {
    const char* id;
    const char* inst;
    const char* button;
    int errorNumber;
  };
  const Case cases[] = {
      {"9999", "1", "button_ParRead", 5},             // no such value
      {"3000", "0", "button_ParRead", 8},             // instance 0
      {"3000", "0", "button_ZrParCom_ReadLimit", 8},  // instance 0
      {"1000", "1", "button_SetAsint32Param", 6},     // the object temperature is measured, not set
      {"1000", "1", "button_SetAsFloat32Param", 6},
  };
  qsizetype linesWhenDropped = -1;
  // The observer notes how many lines the list holds at the moment the error is reported. The
  // value 1 therefore proves that the line was written before the connection was dropped, and -1
  // would mean that no error was reported at all.
  form.requests().addCommErrorObserver([&](const CommErrorEvent&) { linesWhenDropped = results().size(); });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.id + "/" + c.inst);
    connect();
    control("listBox_QueryResult").setItems({});
    linesWhenDropped = -1;
    // 5 is valid for both kinds of write, so the refusal comes from the controller and not from
    // parsing.
    fields(c.id, c.inst, "5");
    control(c.button).click();
    cycle();
    EXPECT_FALSE(form.link().gbServiceComOK);
    // The first arg() call fills %1 and %2 together; the later ones each take the lowest marker
    // left. simplified() folds line breaks and repeated spaces, since a result is a single line.
    const QString expected = QStringLiteral("ID %1, Inst %2: Error %3: %4")
                                 .arg(QLatin1String(c.id), QLatin1String(c.inst))
                                 .arg(c.errorNumber)
                                 .arg(GetErrorText(c.errorNumber).simplified());
    EXPECT_EQ(results(), QStringList{expected});
    EXPECT_EQ(linesWhenDropped, 1);
  }
  // Another feature's refused request is not the page's.
  connect();
  control("listBox_QueryResult").setItems({});
  std::uint32_t word = 0;
  // True means that the request failed. ID 9999 is refused just as in the first case, but this
  // call does not come from the page's buttons, so the list stays empty.
  EXPECT_TRUE(form.params().access().ZR_ValueGet(9999, 1, word));
  EXPECT_TRUE(results().isEmpty());
}

TEST_F(ControlPageTest, RequestsAreDroppedWhenTheCycleLostTheConnectionBeforeThem) {
  fields("3000", "1");
  control("button_ParRead").click();
  // ?PX goes out earlier in the cycle than the page's requests, so the connection is already gone
  // when their turn comes.
  simLink.lose = [](const std::string& payload) { return payload.rfind("?PX", 0) == 0; };
  cycle();
  EXPECT_FALSE(form.link().gbServiceComOK);
  EXPECT_FALSE(flags.gbButton_ReadParameter);
  EXPECT_TRUE(showsGoneSinceThen(control("label_status").text(),
                                 QStringLiteral("Read Parameter not carried out: the connection was lost")))
      << control("label_status").text().toStdString();
  EXPECT_FALSE(control("button_ParRead").enabled());
  // A click on a disabled button must leave no flag, or the request would wait for the next
  // connection.
  control("button_ParRead").click();
  EXPECT_FALSE(flags.gbButton_ReadParameter);

  simLink.lose = {};
  connect();
  cycle();
  EXPECT_TRUE(pageRequests(simLink).empty());
  EXPECT_TRUE(results().isEmpty());
}

TEST_F(ControlPageTest, WorksWhileServiceCommunicationIsSwitchedOff) {
  control("checkBox_DisableSericeCom").setChecked(true);
  fields("3000", "1");
  control("button_ParRead").click();
  control("button_ResetDevice").click();
  cycle();
  // The checkbox stops the ?PX traffic, but not the page, whose frames start with '#'. The read
  // precedes the reset, so its answer arrives before the controller reboots.
  EXPECT_TRUE(simLink.payloadsStartingWith("?PX").empty());
  EXPECT_EQ(results(), QStringList({QStringLiteral("ID 3000, Inst 1: Float: 2.500000E+01, Int: 1103626240")}));
  const auto requests = pageRequests(simLink);
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[1].payload, "RS");
  EXPECT_EQ(requests[1].start, '#');
  EXPECT_TRUE(sim.rebooting());
}

TEST_F(ControlPageTest, ButtonsWorkOnlyWhileTheServiceConnectionStands) {
  cycle();
  EXPECT_TRUE(control("button_ParRead").enabled());
  EXPECT_TRUE(control("button_ResetDevice").enabled());
  // Both flags are cleared by hand, without a lost frame, so the cycle must derive the button
  // state from them.
  form.link().gbServiceComOK = false;
  form.link().gbBootloaderComOK = false;
  cycle();
  for (const char* button : {"button_ParRead", "button_SetAsFloat32Param", "button_SetAsint32Param",
                             "button_ResetDevice", "button_ZrParCom_ReadLimit"}) {
    EXPECT_FALSE(control(button).enabled()) << button;
  }
}

// Typed values are read in the user's locale; the lines keep the C format's "." because they
// separate their fields with ", ".
struct ControlPageGermanTest : ::testing::Test, GermanLocale, Form1Harness {
  ControlPageGermanTest() { connect(); }
};

TEST_F(ControlPageGermanTest, ValuesAreTypedInTheUsersLocale) {
  control("textBox_PramID").setText(QStringLiteral("3000"));
  control("textBox_ParInst").setText(QStringLiteral("1"));
  // The comma is the decimal separator here. The read below must show 37.5 with a point, and its
  // bits 42160000 as the integer 1108738048.
  control("textBox_ParValue").setText(QStringLiteral("37,5"));
  control("button_SetAsFloat32Param").click();
  form.CommunicationManagement();
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 37.5);
  control("button_ParRead").click();
  control("button_ZrParCom_ReadLimit").click();
  form.CommunicationManagement();
  EXPECT_EQ(control("listBox_QueryResult").items(),
            QStringList({QStringLiteral("ID 3000, Inst 1: Float: 3.750000E+01, Int: 1108738048"),
                         QStringLiteral("ID 3000, Inst 1: Float: -2.000000E+02, 4.000000E+02")}));
}

}  // namespace
}  // namespace vkc::test
