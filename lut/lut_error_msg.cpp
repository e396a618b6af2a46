/*
 * Wraps a lookup-table error text in a fixed message box request for the dialogs.
 */
#include "lut/lut_error_msg.h"

#include "controls/dialogs.h"

namespace vkc {

void LUT_ErrorMsg(Dialogs& dialogs, const QString& text) {
  dialogs.showMessage(
      MessageBoxRequest{text, QStringLiteral("Lookup Table Error"), MessageButtons::OK, MessageIcon::Error, {}});
}

}  // namespace vkc
