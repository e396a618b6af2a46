/*
 * Builds the window from the layout description and keeps its least size, its place on the screen
 * and the marked setting up to date. Each resize works out the least height anew, since wrapping
 * rows need more lines when narrow. A setting chosen in the search box goes through showSetting(),
 * which opens its tabs, scrolls to it and marks its row until a timer hides the mark. On opening,
 * the window is placed with a guessed frame and corrected once the real one is known.
 */
#include "ui/main_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QResizeEvent>
#include <QFrame>
#include <QGridLayout>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/window_layout.h"
#include "params/binding_table.h"
#include "params/setting_index.h"
#include "ui/display_format_help.h"
#include "ui/setting_search_box.h"
#include "ui/setting_tooltips.h"
#include "ui/window_placement.h"

namespace vkc {

namespace {

// The window may become smaller than its design size, down to this width: the widest block of
// the strip (the quick values) and a little room.
constexpr int kNarrowestWidth = 480;

// The tab pages from the outermost tab control down to the one that holds `widget`.
QList<QPair<QTabWidget*, QWidget*>> tabPath(QWidget* widget) {
  QList<QPair<QTabWidget*, QWidget*>> path;
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    // QTabWidget keeps its pages in an inner QStackedWidget, so a page is a widget whose parent is
    // a stack and whose grandparent is a tab control. Prepending while climbing puts the outermost
    // level first.
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs) path.prepend({tabs, w});
  }
  return path;
}

// The rectangle of the whole grid row `widget` stands in (caption, value, input), in the
// coordinates of the group that holds it.
QRect rowRect(QWidget& widget) {
  QRect rect = widget.geometry();
  auto* grid = widget.parentWidget() ? qobject_cast<QGridLayout*>(widget.parentWidget()->layout()) : nullptr;
  const int at = grid ? grid->indexOf(&widget) : -1;
  // Without a grid around it, the widget's own rectangle stands for the row.
  if (at < 0) return rect;
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
  for (int item = 0; item < grid->count(); ++item) {
    int itemRow = 0;
    grid->getItemPosition(item, &itemRow, &column, &rowSpan, &columnSpan);
    // Compares the row an item starts in, so one that spans down from a row above is not counted.
    if (itemRow == row && grid->itemAt(item)->widget()) rect |= grid->itemAt(item)->widget()->geometry();
  }
  return rect;
}

}  // namespace

MainWindow::MainWindow(ControlModel& model, RowCaptionLookup captions, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      model_(model),
      builder_(model, std::move(captions)) {
  setObjectName(QStringLiteral("Form1"));
  const LayoutNode& layout = windowLayout();

  // The tab pages scroll themselves and the strip stays below them, continuing on more lines
  // when the window is narrow; nothing around them scrolls.
  content_ = builder_.buildContent(layout);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(content_);
  fitToContent(kClientWidth);
  resize(kClientWidth, kClientHeight);

  if (Control* window = model.find(layout.name)) {
    auto showTitle = [this, window] { setWindowTitle(window->text()); };
    connect(window, &Control::changed, this, showTitle);
    showTitle();
  } else {
    setWindowTitle(layout.text);
  }

  help_ = new DisplayFormatStringInstructions(this);
  if (Control* link = model.find(QStringLiteral("linkLabel_DisplayShowInstructions")))
    connect(link, &Control::clicked, help_, &DisplayFormatStringInstructions::showInstructions);

  markTimer_.setSingleShot(true);
  markTimer_.setInterval(kHighlightMs);
  // mark_ is a QPointer: it turns null when the group that holds the frame is deleted, hence the
  // test.
  connect(&markTimer_, &QTimer::timeout, this, [this] {
    if (mark_) mark_->hide();
  });
}

MainWindow::~MainWindow() = default;

void MainWindow::fitToContent(int windowWidth) {
  // Never so low that the strip would be cut: the content's least height at this width (a
  // narrow strip takes more lines).
  int least = content_->minimumSizeHint().height();
  const QMargins margins = content_->layout()->contentsMargins();
  const int rowWidth = std::max(windowWidth, kNarrowestWidth) - margins.left() - margins.right();
  // Replaces each wrapping row's hinted height by the height it needs at this width: a row hinted
  // at 30 that needs 62 adds 32.
  for (const QWidget* row : content_->findChildren<QWidget*>(QLatin1String(WindowBuilder::kWrappingRowName)))
    least += row->heightForWidth(rowWidth) - row->minimumSizeHint().height();
  // A larger minimum can resize the window and so lead back here through resizeEvent; with the
  // minimum unchanged nothing is set and the chain ends.
  if (minimumWidth() != kNarrowestWidth || minimumHeight() != least) setMinimumSize(kNarrowestWidth, least);
}

void MainWindow::enableSettingHelp(const SettingIndex& index, std::function<QString(const BindingRow&)> tooltip) {
  // A second call changes nothing: the first index and tooltip function stay in use.
  if (searchBox_) return;
  searchBox_ = new SettingSearchBox(index, this);
  searchBox_->setMinimumWidth(220);
  if (auto* tabs = qobject_cast<QTabWidget*>(widget(QStringLiteral("tabControl1"))))
    tabs->setCornerWidget(searchBox_, Qt::TopRightCorner);
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, searchBox_, [this] {
    searchBox_->setFocus(Qt::ShortcutFocusReason);
    searchBox_->selectAll();
  });
  connect(searchBox_, &SettingSearchBox::settingChosen, this, [this](const QString& label) {
    QString why;
    if (!showSetting(label, &why)) searchBox_->tell(why);
  });

  tooltips_ = new SettingTooltips(std::move(tooltip), this);
  for (const BindingRow& row : index.table().rows()) {
    // A row can name two widgets, its label and its input; an empty name or one without a widget
    // is skipped.
    for (const QString& name : {row.label, row.input})
      if (QWidget* bound = name.isEmpty() ? nullptr : widget(name)) tooltips_->attach(*bound, row);
  }
  // The search box in the tab corner can change the content's size hint, so the minimum is worked
  // out again.
  fitToContent(width());
}

bool MainWindow::showSetting(const QString& labelName, QString* why) {
  QWidget* target = widget(labelName);
  // For an unknown name `why` stays as the caller passed it.
  if (!target) return false;
  const auto path = tabPath(target);
  // Checks every level before switching any, so a missing page leaves the open tabs as they were.
  // A page removed from its tab control keeps the inner stack as parent: tabPath() still finds it,
  // but indexOf() gives -1.
  for (const auto& [tabs, page] : path) {
    if (tabs->indexOf(page) < 0) {
      if (why) *why = QStringLiteral("That setting's page opens after login");
      return false;
    }
  }
  for (const auto& [tabs, page] : path) tabs->setCurrentWidget(page);
  // Must follow the switching, as the pages of a tab control that are not current are hidden and
  // would fail this test.
  if (!target->isVisibleTo(this)) {
    if (why) *why = QStringLiteral("That setting shows after login");
    return false;
  }
  if (!path.isEmpty())
    if (auto* pageScroll = qobject_cast<QScrollArea*>(path.back().second)) {
      // A page just opened may not be laid out yet; activating its layout brings the positions up
      // to date before they are used for scrolling and for the mark.
      if (QLayout* pageLayout = pageScroll->widget()->layout()) pageLayout->activate();
      pageScroll->ensureWidgetVisible(target, 40, 60);
    }

  QWidget* group = target->parentWidget();
  // The mark is a child of the target's group, so it shares the coordinates of rowRect() and
  // scrolls with the row. It is reused within a group and built anew for another.
  if (!mark_ || mark_->parentWidget() != group) {
    delete mark_;
    auto* frame = new QFrame(group);
    frame->setObjectName(QStringLiteral("settingMark"));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(2);
    frame->setStyleSheet(QStringLiteral("QFrame#settingMark { border: 2px solid #e07000; background: transparent; }"));
    // Lets clicks through to the inputs the frame covers.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark_ = frame;
  }
  mark_->setGeometry(rowRect(*target).adjusted(-3, -2, 3, 2));
  mark_->show();
  mark_->raise();
  // Restarts a running timer, so a second setting shown soon after the first is marked for the
  // full time too.
  markTimer_.start();
  target->setFocus(Qt::OtherFocusReason);
  return true;
}

void MainWindow::showCentred() {
  if (const QScreen* screen = this->screen()) showWithin(screen->availableGeometry());
  else show();
}

void MainWindow::showWithin(const QRect& available) {
  setGeometry(firstPlacement(available, {kClientWidth, kClientHeight}, minimumSize(), kLikelyFrame));
  show();
  // Once mapped, the real frame is known; the window manager may also have placed it anew.
  QTimer::singleShot(0, this, [this] { keepFrameOnScreen(); });
}

void MainWindow::keepFrameOnScreen() {
  const QScreen* screen = this->screen();
  if (!screen || isMaximized() || isFullScreen()) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = frameGeometry();
  // A frame wholly inside the area is left where the window manager put it.
  if (area.contains(frame)) return;
  const QRect client = geometry();
  // The real frame's thickness on each side: a client starting at x 108 in a frame starting at x
  // 100 gives 8 on the left.
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                         frame.bottom() - client.bottom());
  setGeometry(firstPlacement(area, size(), minimumSize(), margins));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitToContent(event->size().width());
  // The mark's rectangle was taken from the old layout, and the row may have moved.
  if (mark_) mark_->hide();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Handlers connected directly finish before the close is accepted.
  emit closing();
  event->accept();
}

}  // namespace vkc
