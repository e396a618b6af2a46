#include "firmware/firmware_feature.h"

#include <QCoreApplication>
#include <QSettings>

#include "controls/control.h"
#include "controls/debug_output.h"
#include "controls/dialogs.h"
#include "firmware/bootloader_remote.h"
#include "firmware/bootloader_sequence.h"
#include "firmware/hex_file_preset.h"
#include "link/request_layer.h"
#include "controls/file_dialogs.h"

namespace vkc {

FirmwareFeature::FirmwareFeature(FeatureContext& context)
    : dialogs_(context.dialogs),
      settings_(context.settings),
      textBox_BootloaderPath_(context.control("textBox_BootloaderPath")),
      button_UpdateDevice_(context.control("button_UpdateDevice")),
      button_BootloaderCancel_(context.control("button_BootloaderCancel")) {
  Control& progressBar = context.control("progressBar_Bootloader");
  QSettings* settings = &settings_;
  DebugOutput* debug = &context.debug;
  sequence_ = std::make_shared<BootloaderSequence>(
      BootloaderControls{textBox_BootloaderPath_, context.control("label_BootloaderStatus"), progressBar,
                         context.control("timer_com")},
      context.requests, context.link, context.flags.gbButton_Bootloader, context.dialogs,
      [settings] { return settings->value(QLatin1String(kHelpUrlKey)).toString(); },
      [debug](const QString& line) { debug->DebugMsg(line); });

  BootloaderSequence* sequence = sequence_.get();
  Control* cancel = &button_BootloaderCancel_;
  Control* update = &button_UpdateDevice_;
  Control* browse = &context.control("button_LoadHex");
  Control* path = &textBox_BootloaderPath_;
  // "Cancel" is offered exactly while there is an update to stop; "Update" and "Browse" not
  // then, as neither may change the file under a running update.
  auto offerCancel = [sequence, cancel, update, browse, path] {
    const bool running = sequence->running();
    cancel->setEnabled(running);
    update->setEnabled(!running && !path->text().isEmpty());
    browse->setEnabled(!running);
  };
  context.cycle.add(CycleSlot::BootloaderRun, [sequence, offerCancel] {
    sequence->BootloaderRun();
    offerCancel();
  });
  std::weak_ptr<BootloaderSequence> observed = sequence_;
  context.requests.addCommErrorObserver([observed, offerCancel](const CommErrorEvent&) {
    if (const auto alive = observed.lock()) {
      alive->linkLost();
      offerCancel();
    }
  });
  // Back after an update: the version it reports is the one now installed.
  Control* version = &context.control("label_uc_Version");
  Control* status = &context.control("label_BootloaderStatus");
  context.afterConnect.add(AfterConnectStep::EnableActions, [sequence, version, status] {
    sequence->controllerBack(version->text());
    if (!sequence->running()) status->setText(sequence->outcomeText());
  });
  // Also when the connection goes without a failed request (the link chosen again).
  context.requestGate.addLossHandler([sequence, offerCancel] {
    sequence->linkLost();
    offerCancel();
  });
  context.remoteCommands.add(QStringLiteral("Bootloader"), RemoteNeed::cycleExceptReading({QStringLiteral("Get Status")}),
                             [sequence, &progressBar, offerCancel](const QStringList& fields) {
                               const QString reply = TCPIF_Bootloader(*sequence, progressBar, fields);
                               offerCancel();
                               return reply;
                             });

  QObject::connect(browse, &Control::clicked, [this] { LoadHexFile(); });
  // Enabled only once there is a path to update from; a click while an update runs does not
  // start a second one behind it.
  QObject::connect(&button_UpdateDevice_, &Control::clicked, [sequence, offerCancel] {
    sequence->start();
    offerCancel();
  });
  // The update talks to whichever controller answers: it starts only while one is connected.
  context.gateButton("button_UpdateDevice", RequestNeed::AnyConnection);
  QObject::connect(cancel, &Control::clicked, [sequence, offerCancel] {
    sequence->cancel(/*inABox=*/true);
    offerCancel();
  });

  const QString startupDirectory =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  BootloaderPresetHexFile(startupDirectory);
}

FirmwareFeature::~FirmwareFeature() = default;

void FirmwareFeature::LoadHexFile() {
  // The file of a running update stays as it is.
  if (sequence_->running()) return;
  std::optional<FileDialogRequest> request = fileDialogRequest(QStringLiteral("openFileDialog_hex"));
  if (!request) return;
  request->initialDirectory = initialDirectory_;
  const std::optional<QString> chosen = dialogs_.chooseFile(*request);
  if (!chosen) return;
  takePath(*chosen);
  // The dialog reopens where the user last was.
  initialDirectory_.clear();
}

void FirmwareFeature::BootloaderPresetHexFile(const QString& startupDirectory) {
  const HexFilePreset preset =
      findPresetHexFile(startupDirectory, settings_.value(QLatin1String(kDevelopmentDirectoryKey)).toString());
  // Kept even when no file was found, so the first Browse opens in the last folder searched.
  initialDirectory_ = preset.initialDirectory;
  if (!preset.path.isEmpty()) takePath(preset.path);
}

void FirmwareFeature::takePath(const QString& path) {
  textBox_BootloaderPath_.setText(path);
  button_UpdateDevice_.setEnabled(!sequence_->running());
}

}  // namespace vkc
