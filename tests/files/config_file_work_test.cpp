// Configuration files of up to 16 MiB are read and written on a worker thread while the window
// goes on. Checked here: a large file of the worst shapes imports and exports exactly as its
// tool sections alone do; while one import or export runs the inputs stay untouched, a second
// one is refused, a connection lost meanwhile fills in nothing, and closing the window stops an
// export before it replaces the file. The work is held on its worker while the test acts.

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "controls/control.h"
#include "files/file_work.h"
#include "files/ini_config.h"
#include "params/parameter_engine.h"
#include "remote/connection_commands.h"
#include "remote/remote_reply.h"
#include "tests/files/files_fixture.h"

namespace vkc::test {
namespace {

// Every run of file work waits on its worker until `release()`; what the test does meanwhile
// runs in the nested event loop the caller waits in.
class HeldFileWork {
 public:
  HeldFileWork() {
    std::shared_future<void> released = release_.get_future().share();
    FileWork::setWorkerStartHook([released] { released.wait(); });
  }
  ~HeldFileWork() {
    release();
    FileWork::setWorkerStartHook({});
  }
  HeldFileWork(const HeldFileWork&) = delete;
  HeldFileWork& operator=(const HeldFileWork&) = delete;

  // Runs `act` once the work waits, then lets it go on.
  void whileHeld(std::function<void()> act) {
    QTimer::singleShot(0, [this, act = std::move(act)] {
      acted_ = true;
      act();
      release();
    });
  }
  bool acted() const { return acted_; }
  void release() {
    if (!released_) release_.set_value();
    released_ = true;
  }

 private:
  std::promise<void> release_;
  bool released_ = false;
  bool acted_ = false;
};

struct InputState {
  QString text;
  int selectedIndex;
  bool operator==(const InputState&) const = default;
};

std::vector<InputState> inputsOf(FilesFixture& f) {
  std::vector<InputState> inputs;
  for (const BoundRow& row : f.form.params().sweep().rows()) {
    if (row.input) inputs.push_back({row.input->text(), row.input->selectedIndex()});
  }
  return inputs;
}

QString remoteRequest(FilesFixture& f, const QString& line) {
  RemoteReply reply;
  ProcessMessage(line, f.form.remoteCommands(), reply);
  return QString::fromLatin1(reply.finish(connectionWord(f.form.link())).chopped(2));
}

// The tool's two sections as an export writes them for the simulated controller.
QByteArray toolSections() {
  FilesFixture f;
  f.connect();
  const QString file = f.path("tool.ini");
  f.exportTo(file);
  return readAll(file);
}

// Filler key lines of a large file, and how many keys it adds.
struct Filler {
  QByteArray lines;
  qsizetype keys = 0;
};

constexpr qsizetype kFillerBytes = 2 * 1024 * 1024;

Filler shortDistinctKeys(const QByteArray& newline) {
  Filler f;
  for (int i = 0; f.lines.size() < kFillerBytes; ++i, ++f.keys) f.lines += QByteArray::number(i, 36) + "=1" + newline;
  return f;
}

Filler oneKeyRepeated(const QByteArray& newline) {
  Filler f;
  for (; f.lines.size() < kFillerBytes; ++f.keys) f.lines += "again=" + QByteArray::number(f.keys % 7) + newline;
  return f;
}

Filler longLines(const QByteArray& newline) {
  Filler f;
  for (; f.lines.size() < kFillerBytes; ++f.keys) {
    f.lines += "long" + QByteArray::number(f.keys) + "=" + QByteArray(8000, 'v') + newline;
  }
  return f;
}

struct LargeFileCase {
  const char* name;
  const char* newline;
  Filler (*filler)(const QByteArray& newline);
};

// The tool's sections with `filler` right after the first header, and a copy of every tool key
// with another value at the end of the section: the first occurrence is the one that counts.
QByteArray largeFile(QByteArray tool, const QByteArray& newline, const QByteArray& filler) {
  tool.replace("\r\n", newline);
  const QByteArray header = "[SRV_PAR]" + newline;
  const qsizetype big = tool.indexOf("[BIG_PAR]");
  QByteArray repeated;
  for (const QByteArray& line : tool.mid(header.size(), big - header.size()).split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals > 0) repeated += line.left(equals) + "=999" + newline;
  }
  return header + filler + tool.mid(header.size(), big - header.size()) + repeated + tool.mid(big);
}

struct ImportSeen {
  std::vector<InputState> inputs;
  QString status;
  QStringList debug;
};

ImportSeen importInFreshWindow(const QByteArray& content) {
  FilesFixture f;
  f.connect();
  const QString file = f.path("large.ini");
  EXPECT_TRUE(writeAll(file, content));
  f.importFrom(file);
  return {inputsOf(f), f.control("label_status").text(), f.debugLines()};
}

class LargeFiles : public ::testing::TestWithParam<LargeFileCase> {};

TEST_P(LargeFiles, ImportAsTheirToolSectionsAloneDo) {
  const QByteArray tool = toolSections();
  const Filler filler = GetParam().filler(GetParam().newline);
  const ImportSeen alone = importInFreshWindow(tool);
  const ImportSeen large = importInFreshWindow(largeFile(tool, GetParam().newline, filler.lines));

  EXPECT_EQ(large.inputs, alone.inputs);
  EXPECT_NE(large.inputs, inputsOf(*std::make_unique<FilesFixture>())) << "the import filled the inputs in";
  EXPECT_EQ(large.status, alone.status + QStringLiteral(", %1 unknown keys").arg(filler.keys));
  bool listed = false;
  for (const QString& line : large.debug) {
    if (line.startsWith(QStringLiteral("Unknown keys: "))) {
      listed = true;
      EXPECT_TRUE(line.endsWith(QStringLiteral(" … and %1 more").arg(filler.keys - 20))) << line.toStdString();
    }
  }
  EXPECT_TRUE(listed);
}

TEST_P(LargeFiles, ExportKeepsEveryOtherByteAndWritesWhatASmallFileGets) {
  QByteArray stale = toolSections();
  stale.replace("\r\n", GetParam().newline);
  // Every value old, so that every line of the tool is rewritten.
  QByteArray old;
  for (const QByteArray& line : stale.split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (line.isEmpty()) continue;
    old += (equals > 0 ? line.left(equals) + "=old" + (line.endsWith('\r') ? "\r" : "") : line) + "\n";
  }
  const QByteArray other = "[Other]" + QByteArray(GetParam().newline) + GetParam().filler(GetParam().newline).lines;

  FilesFixture f;
  f.connect();
  const QString small = f.path("small.ini");
  const QString large = f.path("large.ini");
  ASSERT_TRUE(writeAll(small, old));
  ASSERT_TRUE(writeAll(large, other + old));
  f.exportTo(small);
  f.exportTo(large);

  ASSERT_NE(readAll(small), old);
  EXPECT_TRUE(readAll(large) == other + readAll(small)) << "the other section is kept byte for byte";
}

INSTANTIATE_TEST_SUITE_P(Shapes, LargeFiles,
                         ::testing::Values(LargeFileCase{"ShortKeysLf", "\n", shortDistinctKeys},
                                           LargeFileCase{"ShortKeysCrLf", "\r\n", shortDistinctKeys},
                                           LargeFileCase{"RepeatedKeyCrLf", "\r\n", oneKeyRepeated},
                                           LargeFileCase{"LongLinesLf", "\n", longLines}),
                         [](const ::testing::TestParamInfo<LargeFileCase>& info) { return info.param.name; });

struct WhileFileWorkRuns : FilesFixture, ::testing::Test {
  WhileFileWorkRuns() {
    connect();
    exportTo(file);
    original = readAll(file);
  }
  const QString file = path("config.ini");
  QByteArray original;
};

// A second import or export, by the window or a remote client, while the first one runs.
struct SecondRequest {
  const char* name;
  std::function<void(WhileFileWorkRuns&, const QString& target)> ask;
  // What the one asking is told.
  std::function<void(WhileFileWorkRuns&)> check;
};

TEST_F(WhileFileWorkRuns, ASecondImportOrExportIsRefusedAndTheFirstEndsAsAlone) {
  const QString busy = QStringLiteral("not started, ") + IniConfig::kBusy;
  QString reply;
  const std::vector<SecondRequest> seconds{
      // Refused before the file dialog opens: the user chooses no file for nothing.
      {"window import", [](WhileFileWorkRuns& t, const QString&) { t.control("button_ImportConfig").click(); },
       [&busy](WhileFileWorkRuns& t) { EXPECT_EQ(t.control("label_status").text(), "Config import: " + busy); }},
      {"window export", [](WhileFileWorkRuns& t, const QString&) { t.control("button_ExportConfig").click(); },
       [&busy](WhileFileWorkRuns& t) { EXPECT_EQ(t.control("label_status").text(), "Config export: " + busy); }},
      {"remote import",
       [&reply](WhileFileWorkRuns& t, const QString& target) {
         reply = remoteRequest(t, QStringLiteral("Import Config|%1").arg(target));
       },
       [&reply](WhileFileWorkRuns&) { EXPECT_EQ(reply, ">ERROR Exception: " + IniConfig::kBusy); }},
      {"remote export",
       [&reply](WhileFileWorkRuns& t, const QString& target) {
         reply = remoteRequest(t, QStringLiteral("Export Config|%1").arg(target));
       },
       [&reply](WhileFileWorkRuns&) { EXPECT_EQ(reply, ">ERROR Exception: " + IniConfig::kBusy); }},
      {"remote compare",
       [&reply](WhileFileWorkRuns& t, const QString&) {
         reply = remoteRequest(t, QStringLiteral("Compare Config|%1").arg(t.file));
       },
       [&reply](WhileFileWorkRuns&) { EXPECT_EQ(reply, ">ERROR Exception: " + IniConfig::kBusy); }},
  };
  importFrom(file);
  const QString importedAlone = control("label_status").text();
  for (const bool firstIsImport : {true, false}) {
    for (const SecondRequest& second : seconds) {
      SCOPED_TRACE(std::string(firstIsImport ? "import, then " : "export, then ") + second.name);
      HeldFileWork hold;
      const QString target = path("second.ini");
      QFile::remove(target);
      // What only the export writes (the imports run first, so their file matches the labels).
      if (!firstIsImport) control("label_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("1.5"));
      const std::size_t dialogsBefore = dialogs.fileRequests.size() + 1;
      hold.whileHeld([&] {
        second.ask(*this, target);
        second.check(*this);
      });
      if (firstIsImport) {
        importFrom(file);
        EXPECT_EQ(control("label_status").text(), importedAlone);
      } else {
        exportTo(file);
        EXPECT_TRUE(readAll(file).contains("\r\nlabel_PAR_TEMP1_REGUL_NOM=1.5\r\n"));
        EXPECT_EQ(control("label_status").text(), QStringLiteral("Config export: every value written"));
      }
      EXPECT_TRUE(hold.acted());
      EXPECT_EQ(dialogs.fileRequests.size(), dialogsBefore) << "only the first one asked for a file";
      EXPECT_FALSE(QFile::exists(target)) << "the second one touched no file";
      EXPECT_EQ(control("button_ImportConfig").text(), QStringLiteral("Import Config"));
      EXPECT_EQ(control("button_ExportConfig").text(), QStringLiteral("Export Config"));
    }
  }
}

TEST_F(WhileFileWorkRuns, TheInputsChangeOnlyOnceTheFileIsWhollyReadAndTheButtonSaysSo) {
  HeldFileWork held;
  const std::vector<InputState> before = inputsOf(*this);
  held.whileHeld([&] {
    EXPECT_EQ(inputsOf(*this), before);
    EXPECT_EQ(control("button_ImportConfig").text(), QStringLiteral("Importing..."));
    // The cycle goes on meanwhile, and finds nothing half imported to write.
    form.CommunicationManagement();
    EXPECT_EQ(inputsOf(*this), before);
  });
  importFrom(file);
  EXPECT_TRUE(held.acted());
  EXPECT_NE(inputsOf(*this), before);
  EXPECT_EQ(control("button_ImportConfig").text(), QStringLiteral("Import Config"));
}

TEST_F(WhileFileWorkRuns, AConnectionLostWhileTheFileIsReadFillsInNothing) {
  const QString lost = QStringLiteral("the connection to the controller was lost while the file was read");
  struct Asker {
    const char* name;
    std::function<QString(WhileFileWorkRuns&)> import;  // the remote reply, if any
  };
  const std::vector<Asker> askers{
      {"window", [](WhileFileWorkRuns& t) { t.importFrom(t.file); return QString(); }},
      {"remote", [](WhileFileWorkRuns& t) { return remoteRequest(t, QStringLiteral("Import Config|%1").arg(t.file)); }},
  };
  for (const Asker& asker : askers) {
    SCOPED_TRACE(asker.name);
    connect();
    HeldFileWork hold;
    const std::vector<InputState> before = inputsOf(*this);
    hold.whileHeld([this] { form.link().gbServiceComOK = false; });
    const QString reply = asker.import(*this);
    EXPECT_TRUE(hold.acted());
    EXPECT_EQ(inputsOf(*this), before);
    EXPECT_EQ(control("label_status").text(), "Config import: nothing imported, " + lost);
    if (QLatin1String(asker.name) == QLatin1String("remote")) EXPECT_EQ(reply, ">ERROR Exception: " + lost);
  }
}

TEST_F(WhileFileWorkRuns, ClosingTheWindowStopsTheWorkBeforeItChangesAnything) {
  HeldFileWork held;
  const std::vector<InputState> before = inputsOf(*this);
  control("label_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("1.5"));
  held.whileHeld([this] { form.Form1_FormClosing(); });
  clickWithFile("button_ExportConfig", file);
  EXPECT_TRUE(held.acted());
  EXPECT_TRUE(readAll(file) == original) << "the old file is intact";
  EXPECT_TRUE(dialogs.messages().empty()) << "no box while the window closes";
  EXPECT_EQ(control("label_status").text(),
            QStringLiteral("Config export: the export was stopped before the file was replaced; the file is unchanged"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("config.ini")),
            QStringList{QStringLiteral("config.ini")})
      << "no temporary file is left";

  HeldFileWork importHeld;
  importHeld.whileHeld([this] { form.Form1_FormClosing(); });
  importFrom(file);
  EXPECT_TRUE(importHeld.acted());
  EXPECT_EQ(inputsOf(*this), before);
  EXPECT_EQ(control("label_status").text(),
            QStringLiteral("Config import: nothing imported, it was stopped as the window closed"));
}

}  // namespace
}  // namespace vkc::test
