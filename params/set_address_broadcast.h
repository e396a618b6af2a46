#pragma once
// The broadcast that gives one controller on the bus a new address, picked out by its device
// type and serial number. It runs only while the USB link is reserved for it (every other
// service function is off then), reaches every controller on the bus and is never answered, so
// every input error has to be caught before anything is sent.

#include "link/frame_link.h"
#include "link/link_state.h"

namespace vkc {

class ControlModel;
class Dialogs;

class SetAddressBroadcast {
 public:
  // `usb`: the USB link the broadcast is written to; `gbButton_SetAddressAction`: the request
  // flag of the "Send Broadcast (255) Package" button, consumed here.
  SetAddressBroadcast(ControlModel& controls, Dialogs& dialogs, LinkState& state, FrameLink& usb,
                      bool& gbButton_SetAddressAction);

  // One step: enables the inputs and, when the button was clicked, checks them and sends.
  void SetAddressFeature();

 private:
  void showError(const char* text);

  ControlModel& controls_;
  Dialogs& dialogs_;
  LinkState& state_;
  FrameLink& usb_;
  bool& gbButton_SetAddressAction_;
};

}  // namespace vkc
