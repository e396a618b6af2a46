// Copying a configuration from one controller to another through a file, as a service
// technician does it: export from the first, import on the second, "Write Config". The second
// controller's old configuration is backed up before the write.

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include "files/config_backups.h"
#include "files/profile_file.h"
#include "tests/files/files_fixture.h"

namespace vkc::test {
namespace {

constexpr std::uint32_t kSerialNumber = 0x02010001;       // hardware block
constexpr std::uint32_t kTargetTemperature = 0x00020014;  // float, both channels
constexpr std::uint32_t kOutputStageInput = 0x00020000;   // selection
constexpr std::uint32_t kCanOpenNodeId = 0x00010026;      // integer
constexpr std::uint32_t kObjectAdcRs = 0x02020011;        // calibration block

struct CopyConfiguration : FilesFixture, ::testing::Test {
  CopyConfiguration() {
    // The first controller: serial 1001 and its own settings.
    EXPECT_TRUE(sim.setParameter(kSerialNumber, 1, 1001));
    EXPECT_TRUE(sim.setParameter(kTargetTemperature, 1, 31.5));
    EXPECT_TRUE(sim.setParameter(kTargetTemperature, 2, -12.25));
    EXPECT_TRUE(sim.setParameter(kOutputStageInput, 1, 1));
    EXPECT_TRUE(sim.setParameter(kCanOpenNodeId, 1, 5));
    EXPECT_TRUE(sim.setParameter(kObjectAdcRs, 1, 1234.5));
    // The second: serial 2002, factory settings.
    EXPECT_TRUE(second.setParameter(kSerialNumber, 1, 2002));
  }

  QStringList backupFiles() const {
    return QDir(ConfigBackups::defaultFolder()).entryList(QDir::Files, QDir::Name);
  }

  sim::Controller second{sim::ControllerOptions{2, true}};
  SimFrameLink secondLink{second};
};

TEST_F(CopyConfiguration, ExportedFromOneImportedAndWrittenToAnother) {
  connectTo(sim, simLink);
  const QString file = path("first.ini");
  exportTo(file);

  connectTo(second, secondLink);
  ASSERT_EQ(control("labelM_PAR_VER_HW_SERNR").text(), QStringLiteral("2002"));
  const double secondAdcRs = *second.parameter(kObjectAdcRs, 1);
  ASSERT_TRUE(control("checkBox_ImportExpertSettings").checked());
  importFrom(file);
  control("button_WriteConfig").click();
  form.CommunicationManagement();

  // The backup holds the second controller's configuration as it was before the write.
  const QStringList backups = backupFiles();
  ASSERT_EQ(backups.size(), 1U);
  EXPECT_TRUE(backups[0].startsWith(QStringLiteral("SN2002_"))) << backups[0].toStdString();
  const ProfileFile backup = ProfileFile::load(QDir(ConfigBackups::defaultFolder()).filePath(backups[0]));
  EXPECT_EQ(backup.value("SRV_PAR", "label_PAR_TEMP1_REGUL_NOM"), QByteArray("25"));
  EXPECT_EQ(backup.value("SRV_PAR", "labelM_PAR_VER_HW_SERNR"), QByteArray("2002"));
  EXPECT_EQ(backup.value("SRV_PAR", "label_PAR_TEC1_MODE"), QByteArray("Temperature Controller"));

  EXPECT_EQ(second.parameter(kTargetTemperature, 1), 31.5);
  EXPECT_EQ(second.parameter(kTargetTemperature, 2), -12.25);
  EXPECT_EQ(second.parameter(kOutputStageInput, 1), 1.0);
  EXPECT_EQ(second.parameter(kCanOpenNodeId, 1), 5.0);
  // Another device: its calibration and its hardware settings stay its own.
  EXPECT_EQ(second.parameter(kObjectAdcRs, 1), secondAdcRs);
  EXPECT_EQ(second.parameter(kSerialNumber, 1), 2002.0);
  // Every imported entry was written.
  for (const BoundRow& row : form.params().sweep().rows()) {
    if (!row.input) continue;
    EXPECT_TRUE(row.row->kind == RowKind::Selection ? row.input->selectedIndex() <= 0 : row.input->text().isEmpty())
        << row.row->label.toStdString();
  }

  // The next write without a new import backs nothing up.
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("20"));
  control("button_WriteConfig").click();
  form.CommunicationManagement();
  EXPECT_EQ(backupFiles().size(), 1U);
}

TEST_F(CopyConfiguration, CalibrationIsCopiedWhenTheBoxIsNotTicked) {
  connectTo(sim, simLink);
  const QString file = path("first.ini");
  exportTo(file);
  connectTo(second, secondLink);
  control("checkBox_ImportExpertSettings").setChecked(false);
  importFrom(file);
  control("button_WriteConfig").click();
  form.CommunicationManagement();
  EXPECT_EQ(second.parameter(kObjectAdcRs, 1), 1234.5);
  EXPECT_EQ(second.parameter(kSerialNumber, 1), 2002.0);
}

TEST_F(CopyConfiguration, AFailedBackupAsksBeforeTheWrite) {
  connectTo(second, secondLink);
  const QString file = path("first.ini");
  ASSERT_TRUE(writeAll(file, "[SRV_PAR]\r\nlabel_PAR_TEMP1_REGUL_NOM=30\r\n"));
  // The data folder cannot hold a backup folder: a file stands in its way.
  const QString folder = ConfigBackups::defaultFolder();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
  ASSERT_TRUE(writeAll(folder, "not a folder"));

  importFrom(file);
  // The backup is taken in the cycle that writes, from what the controller holds then.
  dialogs.queueAnswer(MessageResult::No);
  control("button_WriteConfig").click();
  EXPECT_TRUE(dialogs.messages().empty());
  form.CommunicationManagement();
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Configuration Backup"));
  EXPECT_EQ(dialogs.messages()[0].buttons, MessageButtons::YesNo);
  EXPECT_FALSE(form.flags().gbButton_WriteConfig_Clicked);
  EXPECT_EQ(second.parameter(kTargetTemperature, 1), 25.0);
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("30"));

  dialogs.queueAnswer(MessageResult::Yes);
  control("button_WriteConfig").click();
  form.CommunicationManagement();
  EXPECT_EQ(dialogs.messages().size(), 2U);
  EXPECT_EQ(second.parameter(kTargetTemperature, 1), 30.0);
}

}  // namespace
}  // namespace vkc::test
