#pragma once
// The file dialogs of the window, by name: preset file name, default extension and filter
// ("Description (*.ext)|*.ext"). Features ask for a request here and pass it to `Dialogs`.

#include <QString>

#include <optional>

#include "controls/dialogs.h"

namespace vkc {

// Nothing for a name that is not one of the window's file dialogs.
std::optional<FileDialogRequest> fileDialogRequest(const QString& dialogName);

}  // namespace vkc
