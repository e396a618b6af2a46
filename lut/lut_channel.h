#pragma once
// One channel of the "Lookup Table" page: what the controller's table executor is doing
// there (status and the executed line), hints when the channel's settings keep a table from
// acting on the temperature, and the start and cancel requests.

#include <QString>

#include <cstdint>

#include "params/number_text.h"

namespace vkc {

class Control;
class Dialogs;
class ParameterAccess;

// The status text of executor status `status`; `index` (the executed record) is used by
// status 4 only.
QString LUT_StatusText(std::int32_t status, std::int32_t index);

struct LutChannelControls {
  Control& status;        // label_LUTx_Status
  Control& hint;          // label_LUT_Hintx
  Control& outputEnable;  // label_PAR_TEC_ENx, the bound display of the setting
  Control& inputMode;     // label_PAR_TECx_MODE, the same
  Control& tableId;       // textBox_LUTx_TableToExe
  Control& repetitions;   // textBox_LUTx_NrOfRep
  Control& cancel;        // button_LUTx_Cancel: offered only while a table runs or is about to
};

class LutChannel {
 public:
  LutChannel(int channel, LutChannelControls controls, bool& startFlag, bool& cancelFlag, ParameterAccess& access,
             Dialogs& dialogs);

  // `LUT_StatusCH1` / `LUT_StatusCH2`: hint and status, every cycle.
  void LUT_Status();
  // `LUT_EventsCH1` / `LUT_EventsCH2`: a raised start, then a raised cancel.
  void LUT_Events();

 private:
  void start();

  int channel_;
  LutChannelControls controls_;
  bool& startFlag_;
  bool& cancelFlag_;
  ParameterAccess& access_;
  Dialogs& dialogs_;
  NumberText numbers_;
};

}  // namespace vkc
