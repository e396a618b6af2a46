#pragma once
// The tool as a window: the form with every feature, the window built from its controls, and
// the message boxes and file dialogs over that window. vkc-service makes one; so does the
// benchmark that measures the whole connected tool with a page of its choice shown. Without a
// window (/Headless) only the form runs: the features work on the control model alone, and
// nobody is there for a box or a file dialog.

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

#include "app/form1.h"
#include "link/sleeper.h"
#include "params/setting_index.h"
#include "ui/main_window.h"
#include "ui/qt_dialogs.h"

namespace vkc {

class ToolWindow {
 public:
  enum class Display { Window, None };

  // Throws MissingControls when the window's layout lacks a control a feature needs.
  explicit ToolWindow(QSettings& settings, Display display = Display::Window);

  Form1& form() { return *form_; }
  // Starts the form with the program's arguments and shows the window in the screen's middle.
  void start(const QStringList& arguments);
  // Stops as closing the window does (a stop signal): the form closes, then the event loop ends.
  void stop(const QString& reason);

 private:
  QtDialogs dialogs_;
  ThreadSleeper sleeper_;
  std::unique_ptr<Form1> form_;
  std::unique_ptr<SettingIndex> settingIndex_;
  std::unique_ptr<MainWindow> window_;
  bool closed_ = false;
};

}  // namespace vkc
