// libFuzzer harness: any bytes as a configuration file, imported through the real import of the
// window model ("Import Config" as a remote client asks for it), with the simulated controller
// connected. One window model serves the whole run; the input boxes, lists and check boxes are
// put back as they stood before each input. Checked: the reply is one clean line that says the
// import went through or why not; importing the same file a second time changes no input (what
// one import filled in, the next fills in alike), and the import never touches the controller.

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "controls/control.h"
#include "feature/remote_commands.h"
#include "remote/connection_commands.h"
#include "remote/remote_reply.h"
#include "tests/support/form1_harness.h"

namespace {

vkc::test::Form1Harness* session = nullptr;
QString* importPath = nullptr;

// The inputs an import may fill; the debug output box only grows, by design.
bool isEntry(const vkc::Control& control) {
  if (control.name() == QLatin1String("textBox_debug")) return false;
  return control.kind() == vkc::ControlKind::TextBox || control.kind() == vkc::ControlKind::ComboBox ||
         control.kind() == vkc::ControlKind::CheckBox;
}

struct EntryState {
  QString text;
  int selectedIndex;
  bool checked;
  bool operator==(const EntryState&) const = default;
};

EntryState stateOf(const vkc::Control& control) {
  return {control.text(), control.selectedIndex(), control.checked()};
}

std::vector<std::pair<vkc::Control*, EntryState>> entries() {
  std::vector<std::pair<vkc::Control*, EntryState>> found;
  for (const auto& control : session->form.controls().all()) {
    if (isEntry(*control)) found.emplace_back(control.get(), stateOf(*control));
  }
  return found;
}

const std::vector<std::pair<vkc::Control*, EntryState>>& initialEntries() {
  static const auto initial = entries();
  return initial;
}

void restoreEntries() {
  for (const auto& [control, state] : initialEntries()) {
    if (stateOf(*control) == state) continue;
    control->setText(state.text);
    control->setSelectedIndex(state.selectedIndex);
    control->setChecked(state.checked);
  }
}

QByteArray importOnce() {
  vkc::RemoteReply reply;
  vkc::ProcessMessage(QStringLiteral("Import Config|") + *importPath, session->form.remoteCommands(), reply);
  const QByteArray line = reply.finish(vkc::connectionWord(session->form.link()));
  if (!line.endsWith("\r\n") || !line.startsWith('>')) __builtin_trap();
  const QByteArray body = line.mid(1).chopped(2);
  if (body.contains('\r') || body.contains('\n') || body.contains('<')) __builtin_trap();
  for (char c : line) {
    if (static_cast<unsigned char>(c) >= 0x80) __builtin_trap();
  }
  // The file is there and regular: it was read, or the reply says why it was refused.
  if (body != "OK" && !body.startsWith("ERROR Exception: ")) __builtin_trap();
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  session = new vkc::test::Form1Harness();
  session->connect();
  importPath = new QString(session->dir.filePath(QStringLiteral("import.ini")));
  initialEntries();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024) return -1;
  restoreEntries();
  {
    QFile file(*importPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
      __builtin_trap();
    }
  }
  const std::size_t framesBefore = session->simLink.sent.size();
  const QByteArray first = importOnce();
  const auto afterFirst = entries();
  const QByteArray second = importOnce();
  if (second != first || entries() != afterFirst) __builtin_trap();
  if (session->simLink.sent.size() != framesBefore) __builtin_trap();  // an import only fills the window
  return 0;
}
