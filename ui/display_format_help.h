#pragma once
// The help window for the display's format strings: shown without blocking the main window,
// hidden (not destroyed) when closed so the link can show it again.

#include <QDialog>
#include <QStringList>

namespace vkc {

// The 17 lines the help window lists.
const QStringList& displayFormatInstructionLines();

class DisplayFormatStringInstructions : public QDialog {
  Q_OBJECT

 public:
  explicit DisplayFormatStringInstructions(QWidget* parent);

  // Shows the window, or brings it to the front when it is open already.
  void showInstructions();
};

}  // namespace vkc
