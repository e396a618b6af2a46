/*
 * Supplies the table from which Form1::attachFeatures builds the features. It walks the entries
 * from top to bottom, calls each one's make with the shared context and passes the name on to the
 * control check that follows. Features hook themselves up in their constructors, as
 * ConnectionPresenter does, so the order of the lines is the order of that wiring.
 */
#include "app/feature_list.h"

#include "app/connection_presenter.h"
#include "app/device_state_feature.h"
#include "app/login_feature.h"
#include "autotune/autotune_feature.h"
#include "files/settings_files_feature.h"
#include "journal/journal_feature.h"
#include "firmware/firmware_feature.h"
#include "lut/lut_feature.h"
#include "monitor/monitor_feature.h"
#include "params/control_page_feature.h"
#include "params/display_copy_buttons.h"
#include "params/expert_defaults_feature.h"
#include "params/parameter_sweep_feature.h"
#include "params/service_actions_feature.h"
#include "params/set_address_feature.h"
#include "recorder/recorder_feature.h"
#include "trace/trace_feature.h"
#include "remote/remote_feature.h"

namespace vkc {

std::span<const FeatureEntry> featureList() {
  // Static because the returned span only points at the array, which has to outlive the call. The
  // entries hold functions, so no feature is constructed until make is called.
  static const FeatureEntry kFeatures[] = {
      {"connection", makeFeature<ConnectionPresenter>},
      {"parameter sweep", makeFeature<ParameterSweepFeature>},
      {"service actions", makeFeature<ServiceActionsFeature>},
      {"set address", makeFeature<SetAddressFeature>},
      {"display copy buttons", makeFeature<DisplayCopyButtons>},
      {"control page", makeFeature<ControlPageFeature>},
      {"expert defaults", makeFeature<ExpertDefaultsFeature>},
      {"device state", makeFeature<DeviceStateFeature>},
      {"login", makeFeature<LoginFeature>},
      {"settings files", makeFeature<SettingsFilesFeature>},
      {"firmware update", makeFeature<FirmwareFeature>},
      {"lookup tables", makeFeature<LutFeature>},
      {"data recorder", makeFeature<RecorderFeature>},
      {"monitoring", makeFeature<MonitorFeature>},
      {"auto tuning", makeFeature<AutoTuneFeature>},
      {"protocol trace", makeFeature<TraceFeature>},
      {"events and journal", makeFeature<JournalFeature>},
      // Last: its commands drive the other features, and its step ends the cycle.
      {"remote interface", makeFeature<RemoteFeature>},
  };
  // The span takes its length from the array, so a new line needs no count adjusted.
  return kFeatures;
}

}  // namespace vkc
