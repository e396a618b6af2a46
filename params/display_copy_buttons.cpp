/*
 * Wires a copy button to its label and text box for three kinds of display text with four
 * instances, finding the controls by composed names such as button_COPY_DISP_DEF_TEXT1.
 */
#include "params/display_copy_buttons.h"

#include "controls/control.h"

namespace vkc {

DisplayCopyButtons::DisplayCopyButtons(FeatureContext& context) {
  for (const char* kind : {"DEF", "ALT", "STARTUP"}) {
    for (int instance = 1; instance <= 4; ++instance) {
      const QString parameter = QStringLiteral("PAR_DISP_%1_TEXT%2").arg(QLatin1String(kind)).arg(instance);
      Control& button = context.control(QStringLiteral("button_COPY_DISP_%1_TEXT%2").arg(QLatin1String(kind)).arg(instance));
      Control* label = &context.control(QStringLiteral("label_") + parameter);
      Control* textBox = &context.control(QStringLiteral("textBox_") + parameter);
      // The label is read at click time, and the connection ends with the text box.
      QObject::connect(&button, &Control::clicked, textBox, [label, textBox] { textBox->setText(label->text()); });
    }
  }
}

}  // namespace vkc
