#pragma once
// The "Lookup Table" page: "Load CSV File" reads a table file at once (a file that fails
// leaves nothing to download until one loads; no file loads while a download runs), and
// `LUT_Run`, in its cycle slot, downloads the table, shows each channel's executor status
// and serves the start and cancel requests of the channels.

#include <QString>

#include <cstdint>
#include <memory>

#include "feature/feature_context.h"
#include "lut/lut_csv_file.h"

namespace vkc {

class LutChannel;
class LutDownload;
struct LutTable;

class LutFeature : public Feature {
 public:
  explicit LutFeature(FeatureContext& context);
  ~LutFeature() override;

  // "Load CSV File": the open-file dialog, then the file.
  void LUT_OpenCSVFile();
  // Reads the table file at `path` as "Load CSV File" does after its dialog, without the
  // message box: the outcome says why a file failed. Only while loadAllowed().
  LutCsvLoad loadTable(const QString& path);
  // No download runs or waits to begin: while one does, the page and the status name the file
  // whose records are going out, so no other file may take its place.
  bool loadAllowed() const;
  // Once per cycle while the service connection stands.
  void LUT_Run();

  // For the remote interface: what the page shows and offers.
  LutDownload& download() { return *download_; }
  // The file name of the loaded table; empty while none is (none yet, or the last load failed).
  const QString& loadedFileName() const { return loadedFileName_; }
  std::uint32_t loadedRecords() const;
  bool lastLoadFailed() const { return lastLoadFailed_; }
  // The channel's "Cancel" (1 or 2): stops the table executing there in the next cycle.
  void requestCancel(int channel);

 private:
  LutChannel makeChannel(FeatureContext& context, int channel);
  // "Load CSV File" is usable exactly while a load is allowed.
  void showWhetherALoadIsAllowed();

  Dialogs& dialogs_;
  RequestFlags& flags_;
  Control& info_;
  Control& button_LUT_Download_;
  Control& button_LUT_LoadCSVFile_;
  Control& progressBar_;
  Control& loadedFile_;  // which file is loaded and how many records it gave
  QString loadedFileName_;
  bool lastLoadFailed_ = false;
  std::unique_ptr<LutTable> table_;
  // Shared with the link's observer, which must not outlive it.
  std::shared_ptr<LutDownload> download_;
  std::unique_ptr<LutChannel> channel1_;
  std::unique_ptr<LutChannel> channel2_;
};

}  // namespace vkc
