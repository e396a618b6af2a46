// Fields of remote requests and replies: a channel field, and text from files or the
// controller made safe to put into a reply line.
#include <gtest/gtest.h>

#include "feature/remote_commands.h"

namespace vkc {
namespace {

TEST(RemoteReplyField, FramingCharactersAndLineBreaksCannotSplitAReply) {
  struct Case {
    QString text;
    QString field;
  };
  const Case cases[] = {
      {QStringLiteral("Download Successful"), QStringLiteral("Download Successful")},
      {QStringLiteral("a|b"), QStringLiteral("a$7Cb")},
      {QStringLiteral("a<b>c"), QStringLiteral("a$3Cb$3Ec")},
      {QStringLiteral("$3E"), QStringLiteral("$243E")},  // so "$" and its digits decode back
      {QStringLiteral("one\r\ntwo\nthree\rfour"), QStringLiteral("one. two. three. four")},
      {QStringLiteral("tab\there") + QChar(0x7F), QStringLiteral("tab here ")},
      {QString::fromUtf8("Température"), QString::fromUtf8("Température")},  // the line's encoding deals with it
      {QString(), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(remoteReplyField(c.text), c.field) << c.text.toStdString();
}

TEST(RemoteChannelField, OnlyOneOrTwo) {
  EXPECT_EQ(remoteChannelField({QStringLiteral("Start"), QStringLiteral("1")}, 2), 1);
  EXPECT_EQ(remoteChannelField({QStringLiteral("Start"), QStringLiteral("2")}, 2), 2);
  for (const char* bad : {"0", "3", "01", "+1", " 1", "1 ", "", "one", "1.0", "0x1"}) {
    try {
      remoteChannelField({QStringLiteral("Start"), QLatin1String(bad)}, 2);
      ADD_FAILURE() << bad;
    } catch (const RemoteCommandFailure& failure) {
      EXPECT_EQ(QString::fromUtf8(failure.what()),
                QStringLiteral("field 2 \"%1\" is not a channel (1 or 2)").arg(QLatin1String(bad)));
    }
  }
  EXPECT_THROW(remoteChannelField({QStringLiteral("Start")}, 2), RemoteCommandFailure);
}

}  // namespace
}  // namespace vkc
