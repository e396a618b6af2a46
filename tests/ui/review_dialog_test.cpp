// The review table as the window shows it: the table "Write Config" and "Compare with File…"
// hand over, built by the real window model against the simulated controller, in the real
// dialog. Its ticks are what the user left ticked; the accept button is named by the table.
// Pictures of both tables are saved for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "tests/files/files_fixture.h"
#include "ui/review_dialog.h"

namespace vkc::test {
namespace {

// Checks the review dialog with tables produced by the actual write and compare actions, not with
// hand-made ones. Each test prepares differences against a simulated controller, queues a scripted
// answer, clicks the button and takes the table that the scripted dialogs recorded. That table is
// then put into a real ReviewDialog, whose rows, buttons, labels and ticks are examined. The
// answer has to be queued before the click that asks for it.
constexpr std::uint32_t kSerialNumber = 0x02010001;
constexpr std::uint32_t kKp = 0x0002001C;

struct ReviewDialogTest : FilesFixture, ::testing::Test {
  ReviewDialogTest() {
    // Set before connecting, so that the link starts with a serial number different from the 4712
    // used for the second controller.
    EXPECT_TRUE(sim.setParameter(kSerialNumber, 1, 4711));
    connect();
  }

  // Shows `table` in the dialog, saves its picture as `name` and hands the dialog over.
  std::unique_ptr<ReviewDialog> show(const ReviewTable& table, const char* name) {
    auto dialog = std::make_unique<ReviewDialog>(table);
    // Shown without a modal loop, so the call returns and the test can operate the dialog itself.
    dialog->show();
    QApplication::processEvents();
    const QString folder = QStringLiteral(VKC_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
    return dialog;
  }
  static QTableWidget& rowsOf(ReviewDialog& dialog) { return *dialog.findChild<QTableWidget*>(QStringLiteral("reviewRows")); }
  // Compares the whole caption and returns null if no button carries it, which the tests use as
  // their presence check.
  static QPushButton* button(ReviewDialog& dialog, const char* text) {
    for (QPushButton* candidate : dialog.findChildren<QPushButton*>()) {
      if (candidate->text() == QLatin1String(text)) return candidate;
    }
    return nullptr;
  }
};

TEST_F(ReviewDialogTest, TheWriteReviewShowsEveryColumnAndReturnsTheTicksLeft) {
  const QString file = path("saved.ini");
  ASSERT_TRUE(writeAll(file, "[SRV_PAR]\r\nlabel_PAR_TEMP1_REGUL_NOM=31\r\n"));
  importFrom(file);
  // Together with the imported 31 these edits make four rows: 500 is above its limit, abc is no
  // number and 1.5 is an ordinary change.
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("500"));
  control("textBox_PAR_TEMP1_REGUL_KP").setText(QStringLiteral("abc"));
  control("textBox_PAR_TEC1_Set_I").setText(QStringLiteral("1.5"));
  dialogs.queueReview(std::nullopt);
  control("button_WriteConfig").click();
  ASSERT_EQ(dialogs.tables().size(), 1u);

  std::unique_ptr<ReviewDialog> dialog = show(dialogs.tables().back(), "review_write");
  QTableWidget& rows = rowsOf(*dialog);
  ASSERT_EQ(rows.rowCount(), 4);
  QStringList headers;
  for (int c = 0; c < rows.columnCount(); ++c) headers << rows.horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers, (QStringList{"", "Page", "Setting", "Unit", "Controller", "New value", "Limits", "Marks"}));
  QStringList marks;
  // Column 7 is the last of the eight. The marks are joined before searching, so the checks do not
  // depend on the order of the rows.
  for (int r = 0; r < rows.rowCount(); ++r) marks << rows.item(r, 7)->text();
  EXPECT_TRUE(marks.join('|').contains(QStringLiteral("limited: 400 is sent"))) << marks.join('|').toStdString();
  EXPECT_TRUE(marks.join('|').contains(QStringLiteral("not a number: not sent")));
  EXPECT_TRUE(marks.join('|').contains(QStringLiteral("from file saved.ini")));
  EXPECT_NE(button(*dialog, "Write selected"), nullptr);
  EXPECT_NE(button(*dialog, "Cancel"), nullptr);

  // Every row starts ticked, even the one marked as not sent.
  EXPECT_EQ(dialog->ticks(), (std::vector<bool>{true, true, true, true}));
  // Column 0 holds the check box. Clearing it in row 1 must change only the second entry of
  // ticks().
  rows.item(1, 0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(dialog->ticks(), (std::vector<bool>{true, false, true, true}));
  button(*dialog, "Untick all")->click();
  EXPECT_EQ(dialog->ticks(), (std::vector<bool>(4, false)));
  button(*dialog, "Tick all")->click();
  EXPECT_EQ(dialog->ticks(), (std::vector<bool>(4, true)));
}

TEST_F(ReviewDialogTest, TheComparisonShowsItsCountsAndTakesOverButton) {
  sim::Controller other{sim::ControllerOptions{2, true}};
  SimFrameLink otherLink{other};
  ASSERT_TRUE(other.setParameter(kSerialNumber, 1, 4712));
  // Two instances of one parameter are changed, which accounts for the two rows expected below;
  // the differing serial number appears in a note instead.
  ASSERT_TRUE(other.setParameter(kKp, 1, 7));
  ASSERT_TRUE(other.setParameter(kKp, 2, 8));
  connectTo(other, otherLink);
  const QString file = path("4712.ini");
  exportTo(file);
  // The file was exported from the second controller, so the link returns to the first one before
  // comparing. Otherwise the file would be held against its own source.
  connect();
  dialogs.queueReview(std::nullopt);
  clickWithFile("button_CompareConfig", file);
  ASSERT_EQ(dialogs.tables().size(), 1u);

  std::unique_ptr<ReviewDialog> dialog = show(dialogs.tables().back(), "review_compare");
  EXPECT_EQ(rowsOf(*dialog).rowCount(), 2);
  EXPECT_NE(button(*dialog, "Take over selected"), nullptr);
  QStringList notes;
  for (QLabel* label : dialog->findChildren<QLabel*>()) notes << label->text();
  EXPECT_TRUE(notes.join('\n').contains(QStringLiteral("serial number 4712"))) << notes.join('\n').toStdString();
  EXPECT_TRUE(notes.join('\n').contains(QStringLiteral("not in file"))) << notes.join('\n').toStdString();
}

}  // namespace
}  // namespace vkc::test
