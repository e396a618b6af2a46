#pragma once
// The remote interface's "Bootloader" command: "Start" with the path of a firmware file (refused
// while an update runs), "Cancel" (before the boot command only), and "Get Status" with the
// outcome, the progress in percent and the latest error text.

#include <QString>
#include <QStringList>

namespace vkc {

class BootloaderSequence;
class Control;

// `fields` are those after the command's name; returns the sub-reply.
QString TCPIF_Bootloader(BootloaderSequence& sequence, const Control& progressBar, const QStringList& fields);

}  // namespace vkc
