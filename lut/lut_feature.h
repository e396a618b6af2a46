#pragma once
// The "Lookup Table" page: "Load CSV File" reads a table file at once (a file that fails
// leaves nothing to download until one loads), and `LUT_Run`, in its
// cycle slot, downloads the table, shows each channel's executor status and serves the start
// and cancel requests of the channels.

#include <memory>

#include "feature/feature_context.h"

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
  // Once per cycle while the service connection stands.
  void LUT_Run();

 private:
  LutChannel makeChannel(FeatureContext& context, int channel);

  Dialogs& dialogs_;
  Control& info_;
  Control& button_LUT_Download_;
  Control& loadedFile_;  // which file is loaded and how many records it gave
  std::unique_ptr<LutTable> table_;
  // Shared with the link's observer, which must not outlive it.
  std::shared_ptr<LutDownload> download_;
  std::unique_ptr<LutChannel> channel1_;
  std::unique_ptr<LutChannel> channel2_;
};

}  // namespace vkc
