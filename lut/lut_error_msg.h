#pragma once
// The message box of every lookup-table error the user must see.

#include <QString>

namespace vkc {

class Dialogs;

// Caption "Lookup Table Error", an error icon and an OK button.
void LUT_ErrorMsg(Dialogs& dialogs, const QString& text);

}  // namespace vkc
