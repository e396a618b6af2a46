/*
 * Builds the whole window in the constructor: the layout description goes through the builder into
 * a widget tree inside a scroll area, then the title and the help link are tied to controls of the
 * model. From there signals drive it, and a close is announced before it is accepted.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/display_format_help.h"
#include "controls/window_layout.h"

namespace vkc {

MainWindow::MainWindow(ControlModel& model, RowCaptionLookup captions, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      model_(model),
      builder_(model, std::move(captions)) {
  setObjectName(QStringLiteral("Form1"));
  const LayoutNode& layout = windowLayout();

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  QWidget* content = builder_.buildContent(layout);
  content->setMinimumSize(kClientWidth, kClientHeight);
  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  // Larger than the design size would only add empty space; smaller scrolls.
  setMaximumSize(kClientWidth, kClientHeight);
  resize(kClientWidth, kClientHeight);

  if (Control* window = model.find(layout.name)) {
    auto showTitle = [this, window] { setWindowTitle(window->text()); };
    connect(window, &Control::changed, this, showTitle);
    // The signal reports later changes only, so the present text is applied once by hand.
    showTitle();
  } else {
    setWindowTitle(layout.text);
  }

  // Created even when the model has no link, because displayFormatHelp() dereferences the pointer;
  // as a child it is deleted with the window.
  help_ = new DisplayFormatStringInstructions(this);
  if (Control* link = model.find(QStringLiteral("linkLabel_DisplayShowInstructions")))
    connect(link, &Control::clicked, help_, &DisplayFormatStringInstructions::showInstructions);
}

MainWindow::~MainWindow() = default;

void MainWindow::showCentred() {
  if (const QScreen* screen = this->screen()) {
    QRect area = screen->availableGeometry();
    // With an available area of 1920 by 1040 at the origin the centre is (959, 519), so a 922 by
    // 716 window moves to (498, 161).
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  emit closing();
  event->accept();
}

}  // namespace vkc
