/*
 * Ties each copy button to its label and text box through names built from a display kind and an
 * instance; the text is read at the click, not when connecting.
 */
#include "ui/display_copy_buttons.h"

#include "controls/control_model.h"

namespace vkc {

void connectDisplayCopyButtons(ControlModel& model) {
  for (const char* kind : {"DEF", "ALT", "STARTUP"}) {
    for (int instance = 1; instance <= 4; ++instance) {
      const QString parameter = QStringLiteral("PAR_DISP_%1_TEXT%2").arg(QLatin1String(kind)).arg(instance);
      Control* button = model.find(QStringLiteral("button_COPY_DISP_%1_TEXT%2").arg(QLatin1String(kind)).arg(instance));
      Control* label = model.find(QStringLiteral("label_") + parameter);
      Control* textBox = model.find(QStringLiteral("textBox_") + parameter);
      // Both pointers are checked here because the handler uses them unchecked later; an
      // incomplete set is skipped whole.
      if (!button || !label || !textBox) continue;
      QObject::connect(button, &Control::clicked, textBox, [label, textBox] { textBox->setText(label->text()); });
    }
  }
}

}  // namespace vkc
