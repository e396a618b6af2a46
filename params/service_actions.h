#pragma once
// Device actions the cycle runs for the service connection besides the parameter sweep:
// whole-configuration read and write on request, the question before a write to a
// rack-mounted device, the summary values of the bottom strip and the flash status.

#include "params/config_write.h"

namespace vkc {

class ControlModel;
class DebugOutput;
class Dialogs;
class ParameterEngine;
struct LinkState;

// The request flags these actions consume.
struct ServiceEventFlags {
  bool& gbButton_ReadConfig_Clicked;
  bool& gbButton_WriteConfig_Clicked;
};

class ServiceActions {
 public:
  ServiceActions(ControlModel& controls, LinkState& link, ParameterEngine& params, Dialogs& dialogs,
                 DebugOutput& debug, ServiceEventFlags flags, ConfigWrite::FollowAddress followAddress);

  void ServiceEvents();
  // Runs on a click of "Write Config", before the write is requested.
  void AskIfDeviceAddressShouldBeChangedInRLXSituation();
  void ServiceSpecialFunctions();
  void GetFlashStatus();

 private:
  void reportLostConnection(const char* text);

  ControlModel& controls_;
  LinkState& link_;
  ParameterEngine& params_;
  Dialogs& dialogs_;
  ServiceEventFlags flags_;
  ConfigWrite write_;
};

}  // namespace vkc
