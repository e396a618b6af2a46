#pragma once
// Requests raised by buttons and remote commands and served by their feature in the next
// communication cycle. They are raised through the request gate, which refuses a request no
// standing connection can serve and drops one whose connection is lost (request_gate.h).

namespace vkc {

struct RequestFlags {
  bool gbButton_ReadConfig_Clicked = false;
  bool gbButton_WriteConfig_Clicked = false;
  bool gbButton_Reset = false;
  bool gbButton_Bootloader = false;
  bool gbButton_ReadParameter = false;
  bool gbButton_SetAsFloatParameter = false;
  bool gbButton_SetAsintParameter = false;
  bool gbButton_SendReset = false;
  bool gbButton_ReadLimit = false;
  bool bgButton_zrpar_File_String = false;
  bool gbButton_ATune_Start = false;
  bool gbButton_ATune_Stop = false;
  bool gbButton_ATune_CopyValues = false;
  bool gbButton_LUT1_Start = false;
  bool gbButton_LUT1_Cancel = false;
  bool gbButton_LUT2_Start = false;
  bool gbButton_LUT2_Cancel = false;
  bool gbButton_LUT_Download = false;
  bool gbButton_SetAddressAction = false;
  bool bgButton_FastChart_GetData = false;
  bool gbButton_AdsSelfTest1_Start = false;
  bool gbButton_AdsSelfTest2_Start = false;
  bool gbButton_SinkFilterReset_Start = false;

  // Whether anything was raised between two snapshots (the remote interface asks).
  bool operator==(const RequestFlags&) const = default;
};

}  // namespace vkc
