/*
 * Builds the form first, since the window is made from its controls, then ties the window's
 * closing to the form's; start and stop work with or without a window, and closed_ keeps stop from
 * closing the form twice.
 */
#include "app/tool_window.h"

#include <QCoreApplication>

#include "app/startup_options.h"
#include "controls/window_layout.h"
#include "params/binding_table.h"
#include "params/setting_tooltip.h"
#include "remote/remote_names.h"

namespace vkc {

ToolWindow::ToolWindow(QSettings& settings, Display display)
    : form_(std::make_unique<Form1>(dialogs_, sleeper_, settings, controllerPortFromEnvironment())) {
  // window_ and settingIndex_ stay null here, so later code must test window_ before using it.
  if (display == Display::None) return;
  window_ = std::make_unique<MainWindow>(form_->controls(), builtInRowCaption);
  const BindingTable& table = BindingTable::builtIn();
  settingIndex_ = std::make_unique<SettingIndex>(
      table, SettingNames{groupCaptions(windowLayout()), RemoteNameTables::builtIn().namesByControl()});
  ParLimitsStore& limits = form_->params().limits();
  const SettingNames& names = settingIndex_->names();
  // The callback keeps references into form_ and settingIndex_; both are declared before window_
  // and so outlive it.
  window_->enableSettingHelp(*settingIndex_, [&limits, &names](const BindingRow& row) {
    return settingTooltip(row, names, limits.PAR_LimitStoreGetLimit(row.parId, row.inst), NumberText());
  });
  dialogs_.setParent(window_.get());
  QObject::connect(window_.get(), &MainWindow::closing, form_.get(), [this] {
    closed_ = true;
    form_->Form1_FormClosing();
  });
}

void ToolWindow::start(const QStringList& arguments) {
  form_->Form1_Load(arguments);
  if (window_) window_->showCentred();
  else form_->echo().note(QStringLiteral("running without a window"));
}

void ToolWindow::stop(const QString& reason) {
  form_->echo().note(reason);
  if (window_) window_->close();
  // Still false without a window, or when closing was not signalled; the form is then closed here.
  if (!closed_) {
    closed_ = true;
    form_->Form1_FormClosing();
  }
  QCoreApplication::quit();
}

}  // namespace vkc
