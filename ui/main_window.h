#pragma once
// The main window: a view of the control model built from the layout description. The tab
// control above, the bottom strip below; the content scrolls when the window is smaller than
// its design size. Closing the window is reported so the logic can release the device.

#include <QWidget>

#include <memory>

#include "ui/window_builder.h"

namespace vkc {

class DisplayFormatStringInstructions;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 922;
  static constexpr int kClientHeight = 716;

  // `model` must hold every control of the layout (createWindowControls and the parameter
  // engine's bound controls) and outlive the window.
  MainWindow(ControlModel& model, RowCaptionLookup captions, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The widget built for a named control; nullptr when there is none.
  QWidget* widget(const QString& name) const { return builder_.widget(name); }
  const QHash<QString, QWidget*>& widgets() const { return builder_.widgets(); }
  const QStringList& duplicateWidgets() const { return builder_.duplicates(); }
  DisplayFormatStringInstructions& displayFormatHelp() { return *help_; }

  // Shows the window in the middle of the screen it opens on.
  void showCentred();

 signals:
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  ControlModel& model_;
  WindowBuilder builder_;
  DisplayFormatStringInstructions* help_;
};

}  // namespace vkc
