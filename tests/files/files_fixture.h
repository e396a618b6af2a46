#pragma once
// The real Form1 connected to an in-process simulated controller, with file dialogs that
// answer from a script, a chosen user locale and a per-test data folder for the backups.

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <deque>
#include <vector>

#include "app/form1.h"
#include "controls/scripted_dialogs.h"
#include "sim/controller.h"
#include "tests/support/scripted_link.h"
#include "tests/support/sim_frame_link.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vkc::test {

// Message boxes as ScriptedDialogs answers them; file dialogs answer with the queued paths
// (none left: cancelled).
class FileDialogScript : public ScriptedDialogs {
 public:
  std::optional<QString> chooseFile(const FileDialogRequest& request) override {
    fileRequests.push_back(request);
    if (paths.empty()) return std::nullopt;
    const QString path = paths.front();
    paths.pop_front();
    return path;
  }

  std::deque<QString> paths;
  std::vector<FileDialogRequest> fileRequests;
};

// The user's locale for everything built while it lives.
class DefaultLocale {
 public:
  explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~DefaultLocale() { QLocale::setDefault(saved_); }
  DefaultLocale(const DefaultLocale&) = delete;
  DefaultLocale& operator=(const DefaultLocale&) = delete;

 private:
  QLocale saved_;
};

inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class FilesFixture {
 public:
  explicit FilesFixture(const QLocale& locale = QLocale::c()) : locale_(locale) {
    form.cycleSlots().replace(CycleSlot::ETH_ComManagement, {});
    form.cycleSlots().replace(CycleSlot::FTDI_ComManagement, {});
  }

  // The full service connection to `controller`, as the connection manager leaves it.
  void connectTo(sim::Controller& controller, SimFrameLink& frameLink) {
    form.requests().setEthernetLink(&frameLink);
    LinkState& link = form.link();
    link.ConETH = true;
    link.FTDI_Connected = true;
    link.gbServiceComOK = true;
    link.gbBootloaderComOK = true;
    link.ServiceSWAddress = controller.address();
    form.connection().initialise_service();
  }
  void connect() { connectTo(sim, simLink); }

  Control& control(const char* name) { return form.controls()[QLatin1String(name)]; }
  QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

  // "Export Config" / "Import Config" / "Create File" with `file` chosen in the dialog.
  void exportTo(const QString& file) { clickWithFile("button_ExportConfig", file); }
  void importFrom(const QString& file) { clickWithFile("button_ImportConfig", file); }
  void dumpTo(const QString& file) { clickWithFile("button_create_zrparFile", file); }
  void clickWithFile(const char* button, const QString& file) {
    dialogs.paths.push_back(file);
    control(button).click();
  }

  QStringList debugLines() { return control("textBox_debug").text().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

 private:
  DefaultLocale locale_;

 public:
  QTemporaryDir dir;

 private:
  // The backups go to the per-user data folder: a fresh one per test.
  bool dataHome_ = qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());

 public:
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  FileDialogScript dialogs;
  vkc::testing::CountingSleeper sleeper;
  Form1 form{dialogs, sleeper, settings};
  sim::Controller sim{sim::ControllerOptions{1, true}};
  SimFrameLink simLink{sim};
};

}  // namespace vkc::test
