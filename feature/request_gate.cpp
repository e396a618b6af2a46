/*
 * Ties each gated request flag to the kind of connection it needs through one table, used both for
 * raising and for dropping. raise() first runs update(), then sets the flag if canServe() accepts
 * its need. update() walks the same table, clears raised flags whose need is no longer met, runs
 * the loss handlers and refreshes the buttons. The link state is only read here, so a change in it
 * takes effect at the next update() or raise().
 */
#include "feature/request_gate.h"

#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "link/link_state.h"

namespace vkc {
namespace {

using F = RequestFlags;
using enum RequestNeed;

// The position in this table is also the index into drops_, and drop() takes that index. Keep one
// entry per flag, because find() and drops() stop at the first match.
const GatedRequest kRequests[] = {
    {&F::gbButton_ReadConfig_Clicked, ServiceBlock, "Read Config"},
    {&F::gbButton_WriteConfig_Clicked, ServiceBlock, "Write Config"},
    {&F::gbButton_Reset, AnyConnection, "Reset TEC"},
    {&F::gbButton_ReadParameter, ServiceConnection, "Read Parameter"},
    {&F::gbButton_SetAsFloatParameter, ServiceConnection, "Set as FLOAT32 Parameter"},
    {&F::gbButton_SetAsintParameter, ServiceConnection, "Set as INT32 Parameter"},
    {&F::gbButton_SendReset, ServiceConnection, "RS Reset Device"},
    {&F::gbButton_ReadLimit, ServiceConnection, "Read Limit"},
    {&F::bgButton_zrpar_File_String, ServiceConnection, "Send String"},
    {&F::gbButton_ATune_Start, ServiceBlock, "Auto Tuning Start"},
    {&F::gbButton_ATune_Stop, ServiceBlock, "Auto Tuning Cancel"},
    {&F::gbButton_ATune_CopyValues, ServiceBlock, "Write Auto Tuning Results to TEC"},
    {&F::gbButton_LUT1_Start, ServiceBlock, "Lookup Table CH1 Start"},
    {&F::gbButton_LUT1_Cancel, ServiceBlock, "Lookup Table CH1 Cancel"},
    {&F::gbButton_LUT2_Start, ServiceBlock, "Lookup Table CH2 Start"},
    {&F::gbButton_LUT2_Cancel, ServiceBlock, "Lookup Table CH2 Cancel"},
    {&F::gbButton_LUT_Download, ServiceBlock, "Lookup Table Download"},
    {&F::bgButton_FastChart_GetData, ServiceBlock, "Fast Chart Load Data"},
    {&F::gbButton_AdsSelfTest1_Start, ServiceConnection, "Measurement self-test CH1"},
    {&F::gbButton_AdsSelfTest2_Start, ServiceConnection, "Measurement self-test CH2"},
    {&F::gbButton_SinkFilterReset_Start, ServiceConnection, "Sink filter reset"},
};

}  // namespace

// The parentheses around the drops_ arguments matter: they give one zero counter per table entry,
// where braces would make a vector of two elements.
RequestGate::RequestGate(const LinkState& link, RequestFlags& flags, ControlModel& controls, DebugOutput& debug)
    : link_(link), flags_(flags), controls_(controls), debug_(debug), drops_(std::size(kRequests), 0) {}

std::span<const GatedRequest> RequestGate::requests() { return kRequests; }

const GatedRequest* RequestGate::find(RequestFlag flag) {
  for (const GatedRequest& request : kRequests) {
    if (request.flag == flag) return &request;
  }
  return nullptr;
}

bool RequestGate::canServe(RequestNeed need) const {
  switch (need) {
    case AnyConnection: return link_.gbServiceComOK || link_.gbBootloaderComOK;
    case ServiceConnection: return link_.gbServiceComOK;
    // With the service link up but serviceComDisabled set, this need is refused while
    // ServiceConnection is still met.
    case ServiceBlock: return link_.gbServiceComOK && !link_.serviceComDisabled;
  }
  return false;
}

bool RequestGate::raise(RequestFlag flag) {
  // A connection lost since the last look takes its flags with it before a new one is raised.
  update();
  const GatedRequest* request = find(flag);
  if (request && !canServe(request->need)) return false;
  // The flag is a bool, so raising it twice before it is cleared leaves a single request.
  flags_.*flag = true;
  return true;
}

void RequestGate::gateButton(Control& button, RequestNeed need) {
  // The address is kept and used by every later update(), so the button must outlive the gate's
  // last update.
  buttons_.push_back({&button, need});
  button.setServable(canServe(need));
}

void RequestGate::addLossHandler(std::function<void()> handler) { lossHandlers_.push_back(std::move(handler)); }

void RequestGate::update() {
  const bool stands = canServe(AnyConnection);
  const bool lost = connectionStood_ && !stands;
  // Stored before the handlers run, so a handler that calls back into update() or raise() doesn't
  // see the same loss again. A change from the service to the bootloader connection is no loss
  // here, as AnyConnection still holds, yet raised service flags are dropped below.
  connectionStood_ = stands;
  for (std::size_t i = 0; i < std::size(kRequests); ++i) {
    const GatedRequest& request = kRequests[i];
    if (!(flags_.*request.flag) || canServe(request.need)) continue;
    drop(i, link_.gbServiceComOK && link_.serviceComDisabled ? QStringLiteral("service communication is disabled")
                                                             : QStringLiteral("the connection was lost"));
  }
  if (lost) {
    // A handler must not add another handler, as that could reallocate the vector being walked.
    // The flags are already cleared and the drops counted at this point.
    for (const auto& handler : lossHandlers_) handler();
  }
  for (const GatedButton& gated : buttons_) gated.button->setServable(canServe(gated.need));
}

// The count never goes back to zero, so a waiting caller has to compare it with a value taken
// earlier.
unsigned RequestGate::drops(RequestFlag flag) const {
  for (std::size_t i = 0; i < std::size(kRequests); ++i) {
    if (kRequests[i].flag == flag) return drops_[i];
  }
  return 0;
}

void RequestGate::drop(std::size_t index, const QString& why) {
  flags_.*kRequests[index].flag = false;
  ++drops_[index];
  const QString line = QStringLiteral("%1 not carried out: %2").arg(QLatin1String(kRequests[index].action), why);
  // Without a status label the line still reaches the debug output.
  if (Control* status = controls_.find(QStringLiteral("label_status"))) status->setText(line);
  debug_.DebugMsg(line);
}

}  // namespace vkc
