/*
 * Connects the page's controls, the cycle and the link to one table, its download and two
 * channels. Clicks on "Download" and on the channels' buttons raise request flags, which LUT_Run()
 * serves in its cycle slot, while loading a file happens directly in the click. A load writes into
 * `table_`, which the download reads by reference and copies when it starts. The download's busy
 * state is what locks loading, and the "Load CSV File" button is made to follow it after a
 * download request, a cycle step and a communication error.
 */
#include "lut/lut_feature.h"

#include <QFileInfo>

#include <optional>

#include "controls/control.h"
#include "controls/dialogs.h"
#include "link/request_layer.h"
#include "lut/lut_channel.h"
#include "lut/lut_csv_file.h"
#include "lut/lut_download.h"
#include "lut/lut_error_msg.h"
#include "lut/lut_remote.h"
#include "lut/lut_table.h"
#include "params/parameter_engine.h"
#include "controls/file_dialogs.h"

namespace vkc {
namespace {

constexpr char kNothingLoaded[] = "No Lookup Table loaded";

}  // namespace

// `table_` must exist before the download is made, which keeps a reference to it. It is also
// declared before `download_`, so it is destroyed after it.
LutFeature::LutFeature(FeatureContext& context)
    : dialogs_(context.dialogs),
      flags_(context.flags),
      info_(context.control("label_LUT_Download_Info")),
      button_LUT_Download_(context.control("button_LUT_Download")),
      button_LUT_LoadCSVFile_(context.control("button_LUT_LoadCSVFile")),
      progressBar_(context.control("progressBar_LUT_Download")),
      loadedFile_(context.control("label_LUT_LoadedFile")),
      table_(std::make_unique<LutTable>()) {
  download_ = std::make_shared<LutDownload>(LutDownloadControls{progressBar_, info_},
                                            *table_, context.flags.gbButton_LUT_Download, context.requests,
                                            context.debug);
  channel1_ = std::make_unique<LutChannel>(makeChannel(context, 1));
  channel2_ = std::make_unique<LutChannel>(makeChannel(context, 2));

  context.cycle.add(CycleSlot::LUT_Run, [this] { LUT_Run(); });
  // The feature holds the sole lasting owner of the download, so a lock that succeeds also means
  // that `this` is still there. Capturing `download_` itself would keep the download alive beyond
  // the table it refers to.
  std::weak_ptr<LutDownload> observed = download_;
  context.requests.addCommErrorObserver([this, observed](const CommErrorEvent&) {
    if (const auto alive = observed.lock()) {
      alive->linkLost();
      showWhetherALoadIsAllowed();
    }
  });
  // Also when the connection goes without a failed request (the link chosen again): the rest of
  // the table must not go to the controller that connects next.
  context.requestGate.addLossHandler([observed] {
    if (const auto alive = observed.lock()) alive->linkLost();
  });

  QObject::connect(&button_LUT_LoadCSVFile_, &Control::clicked, [this] { LUT_OpenCSVFile(); });
  QObject::connect(&button_LUT_Download_, &Control::clicked, [this] {
    download_->request();
    // Locks loading with the click itself; otherwise another file could be loaded before the next
    // cycle takes up the request.
    showWhetherALoadIsAllowed();
  });
  // Usable once a table has been loaded, while a connection stands.
  button_LUT_Download_.setEnabled(false);
  context.gateButton("button_LUT_Download", RequestNeed::ServiceBlock);
  // These raise the same flags that makeChannel() hands to the channels by reference, so a click
  // and its channel meet in the flag.
  context.raiseOnClick("button_LUT1_Start", &RequestFlags::gbButton_LUT1_Start);
  context.raiseOnClick("button_LUT1_Cancel", &RequestFlags::gbButton_LUT1_Cancel);
  context.raiseOnClick("button_LUT2_Start", &RequestFlags::gbButton_LUT2_Start);
  context.raiseOnClick("button_LUT2_Cancel", &RequestFlags::gbButton_LUT2_Cancel);
  // A start just asked for can be cancelled before the cycle sends it.
  for (int channel : {1, 2}) {
    const QString n = QString::number(channel);
    Control* cancel = &context.control(QStringLiteral("button_LUT%1_Cancel").arg(n));
    const bool* started = channel == 1 ? &flags_.gbButton_LUT1_Start : &flags_.gbButton_LUT2_Start;
    // Has to stay below the raiseOnClick() calls: Qt runs the slots of a signal in the order they
    // were connected, and this one reads the flag the same click raises.
    QObject::connect(&context.control(QStringLiteral("button_LUT%1_Start").arg(n)), &Control::clicked,
                     [cancel, started] {
                       if (*started) cancel->setEnabled(true);
                     });
  }
  addLutCommands(context.remoteCommands, *this, context.link, info_, context.control("progressBar_LUT_Download"));
}

LutFeature::~LutFeature() = default;

LutChannel LutFeature::makeChannel(FeatureContext& context, int channel) {
  // Puts the channel number into a control's name: "label_LUT%1_Status" becomes
  // "label_LUT2_Status" for channel 2.
  const auto name = [channel](const char* pattern) { return QString::fromLatin1(pattern).arg(channel); };
  RequestFlags& flags = context.flags;
  return LutChannel(channel,
                    LutChannelControls{context.control(name("label_LUT%1_Status")),
                                       context.control(name("label_LUT_Hint%1")),
                                       context.control(name("label_PAR_TEC_EN%1")),
                                       context.control(name("label_PAR_TEC%1_MODE")),
                                       context.control(name("textBox_LUT%1_TableToExe")),
                                       context.control(name("textBox_LUT%1_NrOfRep")),
                                       context.control(name("button_LUT%1_Cancel"))},
                    channel == 1 ? flags.gbButton_LUT1_Start : flags.gbButton_LUT2_Start,
                    channel == 1 ? flags.gbButton_LUT1_Cancel : flags.gbButton_LUT2_Cancel, context.params.access(),
                    context.dialogs);
}

void LutFeature::LUT_OpenCSVFile() {
  if (download_->busy()) return;  // the button is disabled then
  const std::optional<FileDialogRequest> request = fileDialogRequest(QStringLiteral("openFileDialog_LUT"));
  if (!request) return;
  // Closing the dialog without a choice returns before loadTable(), so the loaded table and its
  // labels stay as they are.
  const std::optional<QString> path = dialogs_.chooseFile(*request);
  if (!path) return;
  const LutCsvLoad load = loadTable(*path);
  if (!load.loaded()) LUT_ErrorMsg(dialogs_, load.message);
}

bool LutFeature::loadAllowed() const { return !download_->busy(); }

void LutFeature::showWhetherALoadIsAllowed() { button_LUT_LoadCSVFile_.setEnabled(loadAllowed()); }

// Does not test loadAllowed() itself; LUT_OpenCSVFile() and the remote "Load" do so before
// calling. A download already running would go on sending its own copy while the page named the
// new file.
LutCsvLoad LutFeature::loadTable(const QString& path) {
  const LutCsvLoad load = LUT_ReadCsvFile(path, *table_);
  info_.setText(load.infoText);
  // The bar belongs to the download; a new table has none yet, whatever the last one reached.
  progressBar_.setValue(0);
  // Set on every load, so a success clears an earlier failure, which the remote "Download" reports
  // separately from "nothing loaded".
  lastLoadFailed_ = !load.loaded();
  if (!load.loaded()) {
    // The table still in memory is not the one the user last picked: it must not go out
    // under the new file's name. A download starting from here finds nothing loaded.
    table_->LUT_NrOfRecords = 0;
    loadedFileName_.clear();
    button_LUT_Download_.setEnabled(false);
    loadedFile_.setText(QLatin1String(kNothingLoaded));
    return load;
  }
  loadedFileName_ = QFileInfo(path).fileName();
  loadedFile_.setText(QStringLiteral("Loaded: %1 (%2 records)").arg(loadedFileName_).arg(table_->LUT_NrOfRecords));
  button_LUT_Download_.setEnabled(true);
  return load;
}

std::uint32_t LutFeature::loadedRecords() const { return table_->LUT_NrOfRecords; }

// Raises the same flag as the channel's "Cancel" button, so both take one path through
// LUT_Events(). Any number but 2 means channel 1 here, so the caller has to check the range.
void LutFeature::requestCancel(int channel) {
  (channel == 2 ? flags_.gbButton_LUT2_Cancel : flags_.gbButton_LUT1_Cancel) = true;
}

void LutFeature::LUT_Run() {
  download_->LUT_DownloadManager();
  // Comes after the download step, so the cycle that ends a download also makes "Load CSV File"
  // usable again.
  showWhetherALoadIsAllowed();
  channel1_->LUT_Status();
  channel2_->LUT_Status();
  channel1_->LUT_Events();
  channel2_->LUT_Events();
}

}  // namespace vkc
