// "Write Config" after an import, when the tool meets another controller than the one the file
// was imported for, or the file moves the controller to another address: one controller's
// values reach only that controller, the address goes last and the tool follows it, and the
// controller's configuration is read and backed up before imported values replace it.

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>

#include "files/config_backups.h"
#include "files/profile_file.h"
#include "remote/connection_commands.h"
#include "remote/remote_reply.h"
#include "tests/files/files_fixture.h"

namespace vkc::test {
namespace {

constexpr std::uint32_t kSerialNumber = 0x02010001;       // hardware block
constexpr std::uint32_t kTargetTemperature = 0x00020014;  // float, both channels
constexpr std::uint32_t kObjectAdcRs = 0x02020011;        // calibration block, float

struct WriteAfterImport : FilesFixture, ::testing::Test {
  WriteAfterImport() {
    EXPECT_TRUE(sim.setParameter(kSerialNumber, 1, 4711));
    EXPECT_TRUE(other.setParameter(kSerialNumber, 1, 4712));
  }

  void writeConfig() {
    control("button_WriteConfig").click();
    form.CommunicationManagement();
  }

  // Through the remote interface, which answers after the cycle that wrote.
  QString remoteWriteConfig() {
    RemoteReply reply;
    ProcessMessage(QStringLiteral("Write Config"), form.remoteCommands(), reply);
    form.CommunicationManagement();
    return QString::fromLatin1(reply.finish(connectionWord(form.link())));
  }

  QStringList backupFiles() const { return QDir(ConfigBackups::defaultFolder()).entryList(QDir::Files, QDir::Name); }

  // Where in the requests sent the first one starting with `prefix` stands (sent.size() if none).
  std::size_t firstSent(const SimFrameLink& link, const std::string& prefix) const {
    const auto found = std::find_if(link.sent.begin(), link.sent.end(), [&prefix](const SentRequest& request) {
      return request.payload.rfind(prefix, 0) == 0;
    });
    return static_cast<std::size_t>(found - link.sent.begin());
  }

  sim::Controller other{sim::ControllerOptions{2, true}};
  SimFrameLink otherLink{other};
};

TEST_F(WriteAfterImport, CalibrationReachesOnlyTheControllerItWasImportedFor) {
  struct Case {
    const char* how;
    bool remote;
  };
  for (const Case c : {Case{"button", false}, Case{"remote", true}}) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(sim.setParameter(kObjectAdcRs, 1, 1234.5));
    connectTo(sim, simLink);
    const QString file = path("4711.ini");
    exportTo(file);
    ASSERT_TRUE(sim.setParameter(kObjectAdcRs, 1, 1000));
    ASSERT_TRUE(control("checkBox_ImportExpertSettings").checked());
    importFrom(file);
    ASSERT_FALSE(control("textBox_PAR_ZR_TOBJ_RV1").text().isEmpty());
    control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("33"));

    // The tool is connected to another controller before the write.
    connectTo(other, otherLink);
    const double otherAdcRs = *other.parameter(kObjectAdcRs, 1);
    const double otherTarget = *other.parameter(kTargetTemperature, 1);
    if (c.remote) {
      EXPECT_EQ(remoteWriteConfig(), QStringLiteral(">OK\r\n"));
    } else {
      writeConfig();
    }
    EXPECT_EQ(other.parameter(kObjectAdcRs, 1), otherAdcRs);
    // Typed for 4711 as well: it waits for that controller like the imported values.
    EXPECT_EQ(other.parameter(kTargetTemperature, 1), otherTarget);
    const QString status = control("label_status").text();
    EXPECT_TRUE(status.contains(QStringLiteral("left out"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("4711")) && status.contains(QStringLiteral("4712"))) << status.toStdString();
    EXPECT_TRUE(dialogs.messages().empty());
    // The entries wait for their controller.
    EXPECT_FALSE(control("textBox_PAR_ZR_TOBJ_RV1").text().isEmpty());

    connectTo(sim, simLink);
    writeConfig();
    EXPECT_EQ(sim.parameter(kObjectAdcRs, 1), 1234.5);
    EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 33.0);
    EXPECT_TRUE(control("textBox_PAR_ZR_TOBJ_RV1").text().isEmpty());
    EXPECT_TRUE(control("textBox_PAR_TEMP1_REGUL_NOM").text().isEmpty());
  }
}

TEST_F(WriteAfterImport, TheDeviceAddressIsImportedOnlyFromTheSameController) {
  const QString file = path("address.ini");
  ASSERT_TRUE(writeAll(file, "[SRV_PAR]\r\nlabelM_PAR_VER_HW_SERNR=4711\r\nlabel_PAR_RS485_1_ADDRESS=7\r\n"
                             "label_PAR_TEMP1_REGUL_NOM=30\r\n"));
  connectTo(other, otherLink);
  importFrom(file);
  EXPECT_EQ(control("textBox_PAR_RS485_1_ADDRESS").text(), QString());
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("30"));
  EXPECT_TRUE(control("label_status").text().contains(QStringLiteral("device address skipped")))
      << control("label_status").text().toStdString();

  // Not even with the calibration check switched off.
  control("checkBox_ImportExpertSettings").setChecked(false);
  importFrom(file);
  EXPECT_EQ(control("textBox_PAR_RS485_1_ADDRESS").text(), QString());

  connectTo(sim, simLink);
  importFrom(file);
  EXPECT_EQ(control("textBox_PAR_RS485_1_ADDRESS").text(), QStringLiteral("7"));
}

TEST_F(WriteAfterImport, TheAddressIsWrittenLastAndTheToolFollowsIt) {
  const QString file = path("address.ini");
  ASSERT_TRUE(writeAll(file, "[SRV_PAR]\r\nlabelM_PAR_VER_HW_SERNR=4711\r\nlabel_PAR_RS485_1_ADDRESS=7\r\n"
                             "label_PAR_TEMP1_REGUL_NOM=30\r\n[BIG_PAR]\r\nlabel_PAR_DISP_STARTUP_TEXT4=Moved\r\n"));
  connectTo(sim, simLink);
  ASSERT_NE(sim.address(), 7);
  importFrom(file);
  simLink.sent.clear();
  writeConfig();

  EXPECT_EQ(sim.address(), 7);
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 30.0);
  // The display text went to the controller while it still answered at its old address.
  EXPECT_EQ(sim.displayText(6026, 4), "Moved");
  const std::size_t addressWrite = firstSent(simLink, "PS0001001201");
  ASSERT_LT(addressWrite, simLink.sent.size());
  for (std::size_t i = addressWrite + 1; i < simLink.sent.size(); ++i) {
    const std::string& payload = simLink.sent[i].payload;
    EXPECT_FALSE(payload.rfind("PS", 0) == 0 || payload.rfind("VB", 0) == 0) << "written after the address: " << payload;
  }

  EXPECT_TRUE(form.link().gbServiceComOK);
  EXPECT_EQ(form.link().ServiceSWAddress, 7);
  EXPECT_EQ(control("label_DeviceAddressForServiceCom").text(), QStringLiteral("7"));
  EXPECT_EQ(control("label_PAR_RS485_1_ADDRESS").text(), QStringLiteral("7"));
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_TRUE(control("label_status").text().contains(QStringLiteral("address 7")))
      << control("label_status").text().toStdString();

  // The next requests reach the controller at its new address.
  form.CommunicationManagement();
  EXPECT_TRUE(form.link().gbServiceComOK);
  EXPECT_EQ(control("labelM_PAR_VER_HW_SERNR").text(), QStringLiteral("4711"));
}

TEST_F(WriteAfterImport, AnUnacknowledgedAddressIsLookedForAtTheNewAddress) {
  const QString file = path("address.ini");
  ASSERT_TRUE(writeAll(file, "[SRV_PAR]\r\nlabelM_PAR_VER_HW_SERNR=4711\r\nlabel_PAR_RS485_1_ADDRESS=9\r\n"));
  connectTo(sim, simLink);
  importFrom(file);
  // The controller takes the address, but its acknowledgement arrives garbled.
  sim.arm({sim::FaultKind::BadCrc, "PS0001001201"});
  writeConfig();

  EXPECT_EQ(sim.address(), 9);
  EXPECT_FALSE(form.link().gbServiceComOK);
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.messages()[0].text.toStdString();
  EXPECT_EQ(form.link().ServiceSWAddress, 9);
  EXPECT_TRUE(control("label_status").text().contains(QStringLiteral("reconnecting at address 9")))
      << control("label_status").text().toStdString();

  // Connecting again, as the connection manager does, finds the controller there.
  sim.faults().clear();
  LinkState& link = form.link();
  link.FTDI_Connected = true;
  link.gbServiceComOK = true;
  link.gbBootloaderComOK = true;
  form.connection().initialise_service();
  EXPECT_TRUE(link.gbServiceComOK);
  EXPECT_EQ(control("labelM_PAR_VER_HW_SERNR").text(), QStringLiteral("4711"));
}

TEST_F(WriteAfterImport, TheBackupHoldsWhatTheControllerHoldsBeforeTheWrite) {
  connectTo(sim, simLink);
  const QString first = path("first.ini");
  const QString nothing = path("nothing.ini");
  ASSERT_TRUE(writeAll(first, "[SRV_PAR]\r\nlabel_PAR_TEMP1_REGUL_NOM=30\r\n"));
  ASSERT_TRUE(writeAll(nothing, "[SRV_PAR]\r\nlabel_unknown=1\r\n"));
  importFrom(first);
  // A second import that takes nothing leaves the first one's entry to be written.
  importFrom(nothing);
  ASSERT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("30"));
  // Changed on the controller since the window last read it.
  ASSERT_TRUE(sim.setParameter(kTargetTemperature, 1, 41.5));
  ASSERT_EQ(control("label_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("25"));

  writeConfig();
  const QStringList backups = backupFiles();
  ASSERT_EQ(backups.size(), 1U);
  const ProfileFile backup = ProfileFile::load(QDir(ConfigBackups::defaultFolder()).filePath(backups[0]));
  EXPECT_EQ(backup.value("SRV_PAR", "label_PAR_TEMP1_REGUL_NOM"), QByteArray("41.5"));
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 30.0);
}

}  // namespace
}  // namespace vkc::test
