// Flag errors: the first bit set in the tool's order decides the message; the report carries
// the whole flag word. The status line's account of the last update.

#include <gtest/gtest.h>

#include "firmware/bootloader_messages.h"
#include "firmware/firmware_outcome.h"

namespace vkc::test {
namespace {

// Checks the mapping from flag words to messages and the two functions that build the report text.
// Each row casts its unsigned word to the signed type before the call, so 0xFFFFFFFF arrives as -1
// and must still yield a message. An empty optional means no error; otherwise the message goes on
// to flagErrorText together with the same word.
TEST(BootloaderMessages, TheFirstErrorBitInOrderDecides) {
  struct Case {
    std::uint32_t flags;
    const char* beginning;  // nullptr: no error
  };
  // Rows with several bits pin the order: 0x18 holds 0x10 and 0x8 and gives the CRC text, while
  // 0x1808 holds 0x1000, 0x800 and 0x8 and gives the too-old text. 0xFFFFE007 sets everything
  // outside 0x1FF8, the bits that have a message, and so counts as no error.
  const Case cases[] = {
      {0x10, "CRC error detected"},
      {0x20, "The Firmware Identification String does not match"},
      {0x40, "This firmware is not made for this firmware branch"},
      {0x80, "The firmware is too old"},
      {0x100, "AES decryption failure"},
      {0x200, "This firmware is too new"},
      {0x400, "Unencrypted firmware file"},
      {0x800, "Feature Firmware Update Limit reached. The downloaded file contains a too old"},
      {0x1000, "Feature Firmware Update Limit reached. The downloaded file contains a too new"},
      {0x8, "Unspecified error"},
      {0x18, "CRC error detected"},
      {0x1808, "Feature Firmware Update Limit reached. The downloaded file contains a too old"},
      {0x7, nullptr},
      {0x2000, nullptr},
      {0xFFFFE007, nullptr},
      {0xFFFFFFFF, "CRC error detected"},
  };
  for (const Case& c : cases) {
    const std::optional<QString> message = flagErrorMessage(static_cast<std::int32_t>(c.flags));
    if (!c.beginning) {
      EXPECT_FALSE(message) << std::hex << c.flags;
      continue;
    }
    ASSERT_TRUE(message) << std::hex << c.flags;
    EXPECT_TRUE(message->startsWith(QLatin1String(c.beginning))) << std::hex << c.flags << message->toStdString();
  }
  EXPECT_EQ(*flagErrorMessage(0x8),
            QStringLiteral("Unspecified error: Click on the 'Help' button to learn more about the possible causes for "
                           "this error.\nPlease 'Reset TEC'."));
}

TEST(BootloaderMessages, ReportsCarryTheHeadingAndTheFlagWord) {
  EXPECT_EQ(flagErrorText(0x11, *flagErrorMessage(0x11)),
            QStringLiteral("Firmware Update Error:\nCRC error detected in the downloaded file.\nPlease 'Reset TEC' and "
                           "try again.\nFlags: 0x11"));
  // A negative word has to print as its 32-bit pattern without a sign, and 0x1000 without leading
  // zeros.
  EXPECT_TRUE(flagErrorText(-1, QStringLiteral("x")).endsWith(QLatin1String("\nFlags: 0xFFFFFFFF")));
  EXPECT_TRUE(flagErrorText(0x1000, QStringLiteral("x")).endsWith(QLatin1String("\nFlags: 0x1000")));
  EXPECT_EQ(generalErrorText(QStringLiteral("Cannot open the chosen file.")),
            QStringLiteral("Firmware Update Error\nCannot open the chosen file."));
}

}  // namespace
}  // namespace vkc::test

namespace vkc {
namespace {

TEST(FirmwareOutcomeText, SaysHowTheLastUpdateEndedAndWhen) {
  using S = BootloaderSeSoTcpStatuses;
  const QTime at(13, 52);
  struct Case {
    FirmwareOutcome outcome;
    const char* text;
  };
  const Case cases[] = {
      {{S::Idle, false, {}, {}, {}}, "Idle"},
      {{S::Successful, false, QTime(13, 54), {}, {}}, "Updated at 13:54 (the controller restarts)"},
      {{S::Successful, false, QTime(13, 54), {}, QStringLiteral("5.13")}, "Updated to 5.13 at 13:54"},
      {{S::Error, false, at, flagErrorText(0x13, *flagErrorMessage(0x13)), {}},
       "Failed at 13:52: CRC error detected in the downloaded file. Please 'Reset TEC' and try again. Flags: 0x13"},
      {{S::Error, false, at, generalErrorText(QStringLiteral("Cannot open the chosen file.")), {}},
       "Failed at 13:52: Cannot open the chosen file."},
      {{S::Error, true, QTime(9, 5), generalErrorText(QStringLiteral("The update was cancelled.")), {}},
       "Cancelled at 09:05"},
  };
  for (const Case& c : cases) EXPECT_EQ(firmwareOutcomeText(c.outcome).toStdString(), c.text);
}

}  // namespace
}  // namespace vkc
