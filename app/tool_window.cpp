/*
 * Builds the form first, then the window from the form's controls, and passes the window's closing
 * on to the form. On start the form is loaded before the window appears.
 */
#include "app/tool_window.h"

#include "app/startup_options.h"
#include "params/binding_table.h"

namespace vkc {

ToolWindow::ToolWindow(QSettings& settings)
    : form_(std::make_unique<Form1>(dialogs_, sleeper_, settings, controllerPortFromEnvironment())) {
  window_ = std::make_unique<MainWindow>(form_->controls(), [](const QString& label) {
    const BindingRow* row = BindingTable::builtIn().findByLabel(label);
    return row ? row->caption : QString();
  });
  // The form received the dialogs before a window existed, so their parent is set here.
  dialogs_.setParent(window_.get());
  QObject::connect(window_.get(), &MainWindow::closing, form_.get(), &Form1::Form1_FormClosing);
}

void ToolWindow::start(const QStringList& arguments) {
  form_->Form1_Load(arguments);
  window_->showCentred();
}

}  // namespace vkc
