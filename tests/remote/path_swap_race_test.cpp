// A FIFO renamed over a command's path again and again while the command runs, with a reader
// that opens the FIFO and closes it at once: the commands never wait on the FIFO, never write
// into it (which would end the program once its reader is gone), and name the FIFO when they
// meet it, never a file that does not exist. The path always exists: each swap is one rename.
#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

struct PathSwapper {
  explicit PathSwapper(const QString& path)
      : target(QFile::encodeName(path)), fifo(target + ".fifo"), regular(target + ".new") {
    thread = std::thread([this] { swap(); });
  }
  ~PathSwapper() {
    stop = true;
    thread.join();
  }
  void swap() {
    static constexpr char kConfiguration[] = "[SRV_PAR]\r\nlabel_not_a_row=1\r\n";
    while (!stop) {
      ::unlink(fifo.constData());
      if (::mkfifo(fifo.constData(), 0600) == 0) ::rename(fifo.constData(), target.constData());
      // A reader that comes and goes: a writer that got in would meet a closed pipe next.
      const int reader = ::open(target.constData(), O_RDONLY | O_NONBLOCK);
      if (reader >= 0) ::close(reader);
      const int fd = ::open(regular.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        (void)!::write(fd, kConfiguration, sizeof kConfiguration - 1);
        ::close(fd);
        ::rename(regular.constData(), target.constData());
      }
      ++swaps;
    }
  }
  QByteArray target;
  QByteArray fifo;
  QByteArray regular;
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread thread;
};

struct PathSwapRace : ::testing::Test, Form1Harness {
  QString remote(const QString& line) {
    form.remoteCommands().beginLine();
    return form.remoteCommands().run(line.split(QLatin1Char('|'))).value_or(QStringLiteral("<no reply>"));
  }
};

TEST_F(PathSwapRace, CommandsNeverWaitOnAFifoSwappedInAndNameIt) {
  const QString fifoNamed = QStringLiteral("ERROR Exception: the path names a FIFO, not a regular file");
  // The open met the FIFO, and the regular file had taken its place when the path was looked at.
  const QString fifoMet = QStringLiteral(
      "ERROR Exception: File is not writable. the path named a FIFO or a device when it was opened, not a regular file");
  struct Case {
    const char* name;
    QString start;
    QString undo;  // run after an OK, so the next try starts alike
    QStringList replies;
  };
  const QString path = dir.filePath(QStringLiteral("swapped"));
  const Case cases[] = {
      {"Recorder Log", QStringLiteral("Recorder Log|Start|") + path, QStringLiteral("Recorder Log|Stop"),
       {QStringLiteral("OK"), fifoNamed,
        QStringLiteral("ERROR Exception: File is not writable. the path names a FIFO, not a regular file"), fifoMet}},
      {"Import Config", QStringLiteral("Import Config|") + path, QString(), {QStringLiteral("OK"), fifoNamed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathSwapper swapper(path);
    while (swapper.swaps < 1) std::this_thread::yield();
    for (int i = 0; i < 400; ++i) {
      const QString reply = remote(c.start);
      ASSERT_TRUE(c.replies.contains(reply)) << "try " << i << ": " << reply.toStdString();
      if (reply == QLatin1String("OK") && !c.undo.isEmpty()) ASSERT_EQ(remote(c.undo), QStringLiteral("OK"));
    }
  }
}

}  // namespace
}  // namespace vkc::test
