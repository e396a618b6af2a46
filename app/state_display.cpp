/*
 * Shows the controller's state as text and background colour on one label. SetStateInfo picks a
 * code, either from the status reader or the no-connection code, and lookOf turns it into the
 * look.
 */
#include "app/state_display.h"

#include "controls/colors.h"
#include "controls/control.h"
#include "link/link_state.h"

namespace vkc {
namespace {

constexpr int kNoConnection = 255;

struct StateLook {
  const char* text;
  QColor color;
};

StateLook lookOf(int code) {
  switch (code) {
    case 0: return {"Init", colors::kSkyBlue};
    case 1: return {"Ready", colors::kOrange};
    case 2: return {"Run", colors::kLime};
    case 3: return {"Error", colors::kRed};
    case 4: return {"Bootloader", colors::kYellow};
    case 5: return {"Resetting...", colors::kSkyBlue};
    case kNoConnection: return {"", colors::kGray};
    default: return {"Unknow", colors::kBlack};
  }
}

}  // namespace

void SetStateInfo(const LinkState& link, const DeviceStatusReader& readStatus, Control& label_DriverStatus) {
  int code = kNoConnection;
  // Either link is enough to ask the controller; with neither, the reader isn't called and the
  // label turns grey and empty.
  if (link.gbServiceComOK || link.gbBootloaderComOK) {
    const std::optional<int> status = readStatus ? readStatus() : std::nullopt;
    // A failed request leaves the previous state on the label.
    if (!status) return;
    code = *status;
  }
  const StateLook look = lookOf(code);
  label_DriverStatus.setText(QString::fromLatin1(look.text));
  label_DriverStatus.setBackColor(look.color);
  label_DriverStatus.setTag(label_DriverStatus.text());
}

}  // namespace vkc
