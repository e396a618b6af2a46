#pragma once
// The main window: a view of the control model built from the layout description. The tab
// control above takes all the room the window has; the bottom strip stays pinned below it.
// The window opens at its design size where the screen holds it and can be enlarged and
// maximised; on a narrow window the strip continues on more lines.
// Closing the window is reported so the logic can release the device.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/window_builder.h"

namespace vkc {

class DisplayFormatStringInstructions;
class SettingIndex;
class SettingSearchBox;
class SettingTooltips;
struct BindingRow;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 922;
  static constexpr int kClientHeight = 716;
  static constexpr int kHighlightMs = 2000;

  // `model` must hold every control of the layout (createWindowControls and the parameter
  // engine's bound controls) and outlive the window.
  MainWindow(ControlModel& model, RowCaptionLookup captions, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The widget built for a named control; nullptr when there is none.
  QWidget* widget(const QString& name) const { return builder_.widget(name); }
  const QHash<QString, QWidget*>& widgets() const { return builder_.widgets(); }
  const QStringList& duplicateWidgets() const { return builder_.duplicates(); }
  DisplayFormatStringInstructions& displayFormatHelp() { return *help_; }

  // The search box (Ctrl+F) over `index` and a tooltip built by `tooltip` on every control of
  // its rows. `index` must outlive the window.
  void enableSettingHelp(const SettingIndex& index, std::function<QString(const BindingRow&)> tooltip);
  SettingSearchBox* searchBox() const { return searchBox_; }

  // Opens the page that holds the row of this display label (every tab level), scrolls it
  // into view and marks the row for a moment. False, with the reason in `why`, when the row
  // cannot be shown now (its page or group opens only after login).
  bool showSetting(const QString& labelName, QString* why = nullptr);
  // The mark around the row last shown; hidden when none is marked.
  QWidget* settingMark() const { return mark_; }

  // Shows the window where its title bar and bottom strip are on the screen it opens on, at its
  // design size where that fits.
  void showCentred();
  // The same on a free screen area of that size: what a scaled screen leaves in logical pixels.
  void showWithin(const QRect& available);
  // Room the window manager's frame is likely to take before the window is mapped and the
  // real frame is known: a title bar and thin borders.
  static constexpr QMargins kLikelyFrame{8, 36, 8, 8};

 signals:
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitToContent(int windowWidth);
  void keepFrameOnScreen();

  ControlModel& model_;
  WindowBuilder builder_;
  QWidget* content_;
  DisplayFormatStringInstructions* help_;
  SettingSearchBox* searchBox_ = nullptr;
  SettingTooltips* tooltips_ = nullptr;
  QPointer<QWidget> mark_;
  QTimer markTimer_;
};

}  // namespace vkc
