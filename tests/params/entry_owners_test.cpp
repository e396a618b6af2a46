// Entries in the window's "New" column belong to the controller they were made for: "Write
// Config" against two simulated controllers with different serial numbers (and converters),
// entries from every source, entries made without a connection, writes that break off, and a
// controller that refuses a new device address.

#include <gtest/gtest.h>

#include "controls/colors.h"
#include "errors/error_catalogue.h"
#include "params/entry_owners.h"
#include "remote/remote_reply.h"
#include "tests/files/files_fixture.h"

namespace vkc::test {
namespace {

// Two simulated controllers with the serial numbers 4711 and 4712 take turns at one window. A test
// makes entries while one of them, or none, is connected, switches over and runs "Write Config".
// The window must send an entry only to the controller it belongs to, empty the boxes that were
// written and keep and mark the rest. Ownership is settled when the entry is made or, without a
// connection, when the next controller connects, so the order of connecting and entering decides
// each outcome.
constexpr std::uint32_t kSerialNumber = 0x02010001;
constexpr std::uint32_t kDeviceType = 0x02010002;       // ZrCom 100
constexpr std::uint32_t kHardwareVersion = 0x02010000;  // ZrCom 101, version x 100
constexpr std::uint32_t kTargetTemperature = 0x00020014;

// Both serial numbers are set before any connection, so that the window can tell the controllers
// apart from the first connect on. The second controller also has its own link, whose log shows
// what was sent to it alone.
struct EntryOwnersTest : FilesFixture, ::testing::Test {
  EntryOwnersTest() {
    EXPECT_TRUE(sim.setParameter(kSerialNumber, 1, 4711));
    EXPECT_TRUE(other.setParameter(kSerialNumber, 1, 4712));
  }

  void connectFirst() { connectTo(sim, simLink); }
  void connectOther() { connectTo(other, otherLink); }
  // The link is gone, as after a lost connection.
  void disconnect() {
    LinkState& link = form.link();
    link.FTDI_Connected = false;
    link.gbServiceComOK = false;
    link.gbBootloaderComOK = false;
  }
  // The click only asks for the write; the communication cycle after it carries the write out.
  void writeConfig() {
    control("button_WriteConfig").click();
    form.CommunicationManagement();
  }
  QString remote(const QString& request) {
    RemoteReply reply;
    ProcessMessage(request, form.remoteCommands(), reply);
    return QString::fromLatin1(reply.finish(QStringLiteral("OK")));
  }
  // indexOf() gives -1 for an unknown name, and the check then returns before the click. It leaves
  // just this helper, not the calling test, so tests check a filled box afterwards.
  void loadSensorSetUp(const char* name) {
    Control& list = control("comboBox_ExpertTempLoadDefault");
    list.setSelectedIndex(static_cast<int>(list.items().indexOf(QLatin1String(name))));
    ASSERT_GE(list.selectedIndex(), 0) << name;
    control("button_ExpertTempLoadDefault").click();
  }
  // The label must belong to a row of the table, because the result is used at once.
  std::uint32_t parameterOf(const char* label) { return form.params().table().findByLabel(QLatin1String(label))->parId; }
  const EntryOwners& entries() { return form.params().entries(); }
  QString status() { return control("label_status").text(); }

  sim::Controller other{sim::ControllerOptions{2, true}};
  SimFrameLink otherLink{other};
};

TEST_F(EntryOwnersTest, AnEntryFromAnySourceReachesOnlyTheControllerItWasMadeFor) {
  const QString file = path("settings.ini");
  ASSERT_TRUE(writeAll(file, "[SRV_PAR]\r\nlabel_PAR_TEMP1_REGUL_NOM=31\r\n"));
  struct Case {
    const char* source;
    std::function<void(EntryOwnersTest&)> enter;
    EntrySource expected;
    QString fileName;
  };
  // The four rows reach the same box by typing, by file import and by two remote commands. Only
  // the file row carries a file name; the two remote rows share one source.
  const Case cases[] = {
      {"typed", [](EntryOwnersTest& t) { t.control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("31")); },
       EntrySource::Typed, {}},
      {"imported", [&file](EntryOwnersTest& t) { t.importFrom(file); }, EntrySource::File, QStringLiteral("settings.ini")},
      {"remote",
       [](EntryOwnersTest& t) {
         ASSERT_EQ(t.remote(QStringLiteral(
                       "Set Parameter|Temperature Control.CH1 Nominal Temperature.Target Object Temp|31")),
                   QStringLiteral(">OK\r\n"));
       },
       EntrySource::Remote, {}},
      {"remote by key",
       [](EntryOwnersTest& t) {
         ASSERT_EQ(t.remote(QStringLiteral("Set Setting|label_PAR_TEMP1_REGUL_NOM|31")), QStringLiteral(">OK\r\n"));
       },
       EntrySource::Remote, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The previous case ended by writing 31 to the first controller, so both start again at 25.0
    // and a leftover value cannot pass for a new write.
    ASSERT_TRUE(sim.setParameter(kTargetTemperature, 1, 25.0));
    ASSERT_TRUE(other.setParameter(kTargetTemperature, 1, 25.0));
    connectFirst();
    c.enter(*this);
    Control& box = control("textBox_PAR_TEMP1_REGUL_NOM");
    // An ASSERT inside one of the lambdas leaves only that lambda, so this check stops the test
    // when an entry did not arrive.
    ASSERT_EQ(box.text(), QStringLiteral("31"));
    const EntryOwner* owner = entries().ownerOf(box);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->serialNumber, 4711);
    EXPECT_EQ(owner->source, c.expected);
    EXPECT_EQ(owner->fileName, c.fileName);

    connectOther();
    // Cleared after connecting, so that any PS frame found below must come from "Write Config".
    otherLink.sent.clear();
    writeConfig();
    EXPECT_EQ(other.parameter(kTargetTemperature, 1), 25.0);
    EXPECT_TRUE(otherLink.payloadsStartingWith("PS").empty());
    EXPECT_TRUE(status().contains(QStringLiteral("1 entry left out: made for serial number 4711, the connected "
                                                 "controller has 4712")))
        << status().toStdString();
    // Left in its box, marked, also after the next validation.
    form.CommunicationManagement();
    EXPECT_EQ(box.text(), QStringLiteral("31"));
    EXPECT_EQ(box.backColor(), EntryOwners::kUnwrittenMark);
    EXPECT_EQ(entries().unwrittenOf(box), Unwritten::OtherController);

    // Being left out does not use the entry up: back at its own controller, the same entry is
    // written without being typed again.
    connectFirst();
    writeConfig();
    EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 31.0);
    EXPECT_EQ(box.text(), QString());
    form.CommunicationManagement();
    EXPECT_EQ(box.backColor(), colors::kDefault);
    // The next case relies on this, since it fills the same box from another source.
    EXPECT_TRUE(entries().entries().empty());
  }
}

TEST_F(EntryOwnersTest, EntriesMadeWithoutAConnectionBelongToTheNextControllerThatConnects) {
  connectFirst();
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));  // for 4711
  disconnect();
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("35"));  // for whoever comes
  // An entry made without a connection has an empty serial number rather than that of the last
  // controller.
  EXPECT_EQ(entries().ownerOf(control("textBox_PAR_TEMP2_REGUL_NOM"))->serialNumber, std::nullopt);

  connectOther();
  // Connecting gives the ownerless entry to 4712, while the one for 4711 keeps its owner. The
  // write therefore sends 35 for channel 2 and leaves 30 for channel 1 in its box.
  EXPECT_EQ(entries().ownerOf(control("textBox_PAR_TEMP2_REGUL_NOM"))->serialNumber, 4712);
  writeConfig();
  EXPECT_EQ(other.parameter(kTargetTemperature, 2), 35.0);
  EXPECT_NE(other.parameter(kTargetTemperature, 1), 30.0);
  EXPECT_EQ(control("textBox_PAR_TEMP2_REGUL_NOM").text(), QString());
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("30"));

  // A new entry in a marked box is a new entry for the connected controller.
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("29"));
  EXPECT_EQ(entries().unwrittenOf(control("textBox_PAR_TEMP1_REGUL_NOM")), Unwritten::No);
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").backColor(), colors::kDefault);
  writeConfig();
  EXPECT_EQ(other.parameter(kTargetTemperature, 1), 29.0);
}

TEST_F(EntryOwnersTest, ASensorSetUpIsLeftOutOnAControllerWithAnotherConverter) {
  ASSERT_TRUE(sim.setParameter(kDeviceType, 1, 4415));
  ASSERT_TRUE(sim.setParameter(kHardwareVersion, 1, 300));  // ADS1220, 3 V sink supply
  ASSERT_TRUE(other.setParameter(kDeviceType, 1, 4410));    // ADS1247 3 V
  ASSERT_TRUE(other.setParameter(kHardwareVersion, 1, 300));
  struct Case {
    const char* how;
    bool loadedWithoutConnection;
  };
  // The second case is the harder one: the set-up has no serial number and would be adopted by the
  // next controller, so only the converter remembered with it can hold it back. In the first case
  // the serial number differs too, yet the converter is the reason given.
  for (const Case c : {Case{"loaded for the first controller", false}, Case{"loaded while none was connected", true}}) {
    SCOPED_TRACE(c.how);
    connectFirst();
    if (c.loadedWithoutConnection) disconnect();
    loadSensorSetUp("PT1000");
    ASSERT_EQ(control("textBox_PAR_TSINK_VPS1").text(), QStringLiteral("3"));
    const EntryOwner* owner = entries().ownerOf(control("textBox_PAR_ZR_TOBJ_RV1"));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->source, EntrySource::Defaults);
    // The converter is kept even when the set-up was loaded after the connection had gone.
    EXPECT_EQ(owner->converter, (ConverterVariant{AdcVariant::ADS1220, true}));

    connectOther();
    // The lists refill for the other converter.
    EXPECT_EQ(control("comboBox_TempMeasCh1_ISource").items().value(2), QStringLiteral("50uA"));
    otherLink.sent.clear();
    writeConfig();
    // The message, with its index 0, is evaluated only when the check fails, and then the vector
    // has at least one element.
    EXPECT_TRUE(otherLink.payloadsStartingWith("PS").empty()) << otherLink.payloadsStartingWith("PS")[0];
    EXPECT_TRUE(status().contains(QStringLiteral("of the sensor set-up left out: loaded for ADS1220, sink supply 3 V, "
                                                 "the connected controller has ADS1247 3 V, sink supply 3.3 V")))
        << status().toStdString();
    EXPECT_EQ(control("textBox_PAR_ZR_TOBJ_RV1").text(), QStringLiteral("3600"));
    EXPECT_EQ(entries().unwrittenOf(control("textBox_PAR_TSINK_VPS2")), Unwritten::OtherConverter);
    // Emptied by hand for the next case.
    for (const EntryOwners::Entry& entry : entries().entries()) {
      // For a combo box, index 0 means no entry, as an empty text does for a text box; the check
      // after the loop confirms that both kinds are gone.
      if (entry.row->input->kind() == ControlKind::ComboBox) {
        entry.row->input->setSelectedIndex(0);
      } else {
        entry.row->input->setText(QString());
      }
    }
    ASSERT_TRUE(entries().entries().empty());
  }
}

TEST_F(EntryOwnersTest, LoadingASetUpDoesNotCostASwappedControllerItsCalibration) {
  // Both controllers get the same type and hardware version, so the converter gives no reason to
  // hold the set-up back and the serial number alone has to.
  for (sim::Controller* controller : {&sim, &other}) {
    ASSERT_TRUE(controller->setParameter(kDeviceType, 1, 4412));
    ASSERT_TRUE(controller->setParameter(kHardwareVersion, 1, 300));
  }
  const std::uint32_t adjustA0 = parameterOf("label_PAR_TO1_ADCADJ_A0");
  const std::uint32_t adjustA1 = parameterOf("label_PAR_TO1_ADCADJ_A1");
  // Both calibration values are exact in binary, so they can be compared for equality. They differ
  // from the 0 and 1 that the set-up brings.
  ASSERT_TRUE(other.setParameter(adjustA0, 1, 0.125));
  ASSERT_TRUE(other.setParameter(adjustA1, 1, 1.0625));
  connectFirst();
  loadSensorSetUp("PT100");
  // The same set-up loaded again, now for this controller, is this controller's.
  connectOther();
  // The set-up was loaded for the first controller, so this write must leave the calibration of
  // the second untouched.
  writeConfig();
  EXPECT_EQ(other.parameter(adjustA0, 1), 0.125);
  EXPECT_EQ(other.parameter(adjustA1, 1), 1.0625);
  // Loading again fills the same boxes but makes the connected controller their owner. The write
  // then does replace the calibration with 0 and 1, and no entry of the first loading is left
  // over.
  loadSensorSetUp("PT100");
  writeConfig();
  EXPECT_EQ(other.parameter(adjustA0, 1), 0.0);
  EXPECT_EQ(other.parameter(adjustA1, 1), 1.0);
  EXPECT_TRUE(entries().entries().empty());
}

TEST_F(EntryOwnersTest, DisplayTextsWhoseWriteBrokeOffStayAndGoWithTheNextWrite) {
  connectFirst();
  // The pointers are used again after the reconnect, so the test relies on the sweep keeping its
  // rows in place.
  std::vector<const BoundRow*> texts;
  for (const BoundRow& row : form.params().sweep().rows()) {
    if (row.row->kind == RowKind::Text) texts.push_back(&row);
  }
  ASSERT_EQ(texts.size(), 12U);
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i]->input->setText(QStringLiteral("Line %1").arg(i));
  // Two VB frames are answered and the third is not. The texts go out one by one in row order, so
  // numbers 0 and 1 are confirmed and their boxes emptied, while the texts from number 2 on keep
  // their entries, including those whose turn never came.
  sim.arm({.kind = sim::FaultKind::NoAnswer, .prefix = "VB", .skip = 2});
  writeConfig();
  ASSERT_FALSE(form.link().gbServiceComOK);

  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const Control& box = *texts[i]->input;
    EXPECT_EQ(box.text(), i < 2 ? QString() : QStringLiteral("Line %1").arg(i));
    if (i >= 2) {
      EXPECT_EQ(box.backColor(), EntryOwners::kUnwrittenMark);
      EXPECT_EQ(entries().unwrittenOf(box), Unwritten::NotAcknowledged);
    }
  }

  // The fault is removed first, so that the next write can finish.
  sim.faults().armed.reset();
  connectFirst();
  writeConfig();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(texts[i]->input->text(), QString());
    // Texts 0 and 1 come from the broken write and the others from the second one; together they
    // must be complete.
    EXPECT_EQ(sim.displayText(static_cast<std::uint16_t>(texts[i]->row->parId), texts[i]->row->inst),
              QStringLiteral("Line %1").arg(i).toStdString());
  }
  EXPECT_TRUE(entries().entries().empty());
}

TEST_F(EntryOwnersTest, AStoppedWriteKeepsAndMarksTheEntriesItDidNotSend) {
  connectFirst();
  control("checkBox_EnableDebugOutput").setChecked(true);
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("32"));
  // Without a skip count the first PS frame already goes unanswered, so neither temperature is
  // confirmed and both count as not written.
  sim.arm({.kind = sim::FaultKind::NoAnswer, .prefix = "PS"});
  writeConfig();
  ASSERT_FALSE(form.link().gbServiceComOK);
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("30"));
  EXPECT_EQ(control("textBox_PAR_TEMP2_REGUL_NOM").text(), QStringLiteral("32"));
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").backColor(), EntryOwners::kUnwrittenMark);
  // The debug box receives this line because the checkbox was set before the write.
  EXPECT_TRUE(debugLines().contains(QStringLiteral("Write Config: 2 entries not written, kept for the next \"Write Config\"")))
      << control("textBox_debug").text().toStdString();

  sim.faults().armed.reset();
  connectFirst();
  writeConfig();
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 30.0);
  EXPECT_EQ(sim.parameter(kTargetTemperature, 2), 32.0);
}

TEST_F(EntryOwnersTest, ARefusedDeviceAddressIsReportedAndTheToolStaysAtTheOldOne) {
  connectFirst();
  const std::int32_t before = form.link().ServiceSWAddress;
  // If the tool already used address 9, the entry would change nothing and the test would prove
  // nothing.
  ASSERT_NE(before, 9);
  control("textBox_PAR_RS485_1_ADDRESS").setText(QStringLiteral("9"));
  // The prefix is longer than a plain PS, so the refusal is aimed at this one parameter and not at
  // parameter writes in general.
  sim.arm({.kind = sim::FaultKind::ErrorAnswer, .prefix = "PS0001001201", .errorCode = 7});
  writeConfig();

  EXPECT_EQ(sim.address(), before);
  EXPECT_EQ(form.link().ServiceSWAddress, before);
  // The error text takes %1 and the address then takes %2.
  const QString refusal = QStringLiteral("the controller refused device address 9 with error 7: %1; the tool stays "
                                         "at device address %2")
                              .arg(GetErrorText(7).simplified())
                              .arg(before);
  EXPECT_TRUE(status().contains(refusal)) << status().toStdString();
  // The tool may move to a new address only once the controller has accepted it; after a refusal,
  // reconnecting at 9 would find nobody.
  EXPECT_FALSE(status().contains(QStringLiteral("reconnecting"))) << status().toStdString();
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_TRUE(dialogs.messages()[0].text.contains(refusal)) << dialogs.messages()[0].text.toStdString();
  EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Error);
  // The entry waits, marked, for the user to choose another address.
  EXPECT_EQ(control("textBox_PAR_RS485_1_ADDRESS").text(), QStringLiteral("9"));
  EXPECT_EQ(control("textBox_PAR_RS485_1_ADDRESS").backColor(), EntryOwners::kUnwrittenMark);

  // Connecting again finds the controller where it stayed.
  sim.faults().armed.reset();
  LinkState& link = form.link();
  link.FTDI_Connected = true;
  link.gbServiceComOK = true;
  link.gbBootloaderComOK = true;
  // The link flags are raised by hand and the service connection is set up directly. The serial
  // number 4711 in the label shows that the controller still answers at its old address.
  form.connection().initialise_service();
  EXPECT_TRUE(link.gbServiceComOK);
  EXPECT_EQ(control("labelM_PAR_VER_HW_SERNR").text(), QStringLiteral("4711"));
}

}  // namespace
}  // namespace vkc::test
