#include "ui/window_builder.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <qcustomplot.h>

#include "params/number_text.h"
#include "ui/column_list.h"
#include "ui/eliding_combo_box.h"
#include "ui/eliding_label.h"
#include "ui/flow_layout.h"
#include "ui/monitor_image.h"
#include "ui/plain_tooltip.h"
#include "ui/selectable_on_hover.h"
#include "ui/wheel_needs_focus.h"
#include "ui/tab_binding.h"
#include "ui/widget_binding.h"

namespace vkc {

namespace {

// Grid columns of a group: caption, value shown by the device, new value, and a narrow
// column for small buttons that act on a row.
constexpr int kCaptionColumn = 0;
constexpr int kActualColumn = 1;
constexpr int kNewColumn = 2;
constexpr int kColumnCount = 4;

constexpr int kValueWidth = 90;
constexpr int kInputWidth = 110;
constexpr int kWideValueWidth = 230;
// A selection's display shows the device's choice as one of the list's texts; it grows to
// the longest of them up to this width, and the list itself grows no wider.
constexpr int kSelectionValueWidth = 180;
constexpr int kSelectionInputWidth = 230;
// Added to the measured text width to leave room for the label's frame and margins.
constexpr int kFramedTextPadding = 14;
constexpr int kLineHeight = 18;

// Reads a text such as "200x150". Anything but two parts gives an invalid size, and a part that is
// not a number counts as 0.
QSize parseSize(const QString& text) {
  const QStringList parts = text.split('x');
  if (parts.size() != 2) return {};
  return {parts[0].toInt(), parts[1].toInt()};
}

// Later attributes override earlier ones: a size of 200x100 with a width of 300 gives 300x100.
void applySize(QWidget& widget, const LayoutNode& node) {
  if (node.attributes.contains("size")) widget.setFixedSize(parseSize(node.attribute("size")));
  if (node.attributes.contains("width")) widget.setFixedWidth(node.attribute("width").toInt());
  if (node.attributes.contains("height")) widget.setFixedHeight(node.attribute("height").toInt());
  // The height is that of the text lines plus 8 pixels around them: 4 lines give 4 * 18 + 8 = 80.
  // It replaces a height set above.
  if (node.attributes.contains("lines"))
    widget.setFixedHeight(node.attribute("lines").toInt() * kLineHeight + 8);
}

// Every label shows its text as it is: a text from the controller or from a file that looks
// like markup ("<b>x</b>") must not format the window, and blanks must stay.
QLabel* plainLabel(const QString& text = {}) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QLabel* staticText(const QString& text) {
  QLabel* label = plainLabel(text);
  label->setWordWrap(false);
  return label;
}

QLabel* noteText(const QString& text) {
  auto* label = staticText(text);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setItalic(true);
  label->setFont(font);
  return label;
}

QLabel* columnHeader(const QString& text) {
  auto* label = staticText(text);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// Inputs are named like their display label with "label_" replaced; labels of other names
// (such as the monitor's "labelM_" copies) are display-only.
QString inputNameFor(const QString& labelName, const QString& prefix) {
  // With the prefix "textBox_", "label_Gain" becomes "textBox_Gain". An empty result means that
  // the label has no input.
  static const QString kLabelPrefix = QStringLiteral("label_");
  if (!labelName.startsWith(kLabelPrefix)) return {};
  return prefix + labelName.mid(kLabelPrefix.size());
}

// Groups stacked in one column share their column widths from the left, so that captions,
// "Actual" and "New" line up from group to group down the page. Only as many columns are
// shared as fit in the width the widest of these groups takes anyway: the page must not
// grow wider for the sake of alignment.
void alignStackedGroupColumns(QBoxLayout& box) {
  using Widths = std::array<int, kColumnCount>;
  // `own` holds the widest size hint found in each column. `groupWidth` is the whole group, so it
  // also includes the frame, the margins and the spacing.
  struct Grid {
    QGridLayout* layout;
    Widths own;
    int groupWidth;
  };
  std::vector<Grid> grids;
  for (int i = 0; i < box.count(); ++i) {
    // Only group boxes that stand directly in the box count; spacers and nested layouts have no
    // widget and are passed over.
    const auto* group = qobject_cast<QGroupBox*>(box.itemAt(i)->widget());
    auto* grid = group ? qobject_cast<QGridLayout*>(group->layout()) : nullptr;
    if (!grid) continue;
    Widths own{};
    for (int item = 0; item < grid->count(); ++item) {
      int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
      grid->getItemPosition(item, &row, &column, &rowSpan, &columnSpan);
      // An element that spans several columns says nothing about the width of a single one, so it
      // is left out.
      if (columnSpan != 1 || column >= kColumnCount) continue;
      own[column] = std::max(own[column], grid->itemAt(item)->sizeHint().width());
    }
    grids.push_back({grid, own, group->sizeHint().width()});
  }
  if (grids.size() < 2) return;
  auto total = [](const Widths& widths) { return std::accumulate(widths.begin(), widths.end(), 0); };
  Widths shared{};
  int widest = 0;
  for (const Grid& grid : grids) {
    widest = std::max(widest, grid.groupWidth);
    for (int column = 0; column < kColumnCount; ++column) shared[column] = std::max(shared[column], grid.own[column]);
  }
  // Columns are added from the left until one would make some group wider than the widest is now.
  // Take groups with columns 80, 90, 110 (310 wide in all) and 100, 230, 0 (360 wide). Sharing the
  // captions makes the first 310 - 280 + 300 = 330, which fits; sharing the second column too
  // makes it 470, so only the captions are aligned.
  int aligned = 0;
  while (aligned < kColumnCount) {
    const bool fits = std::all_of(grids.begin(), grids.end(), [&](const Grid& grid) {
      Widths widths = grid.own;
      std::copy_n(shared.begin(), aligned + 1, widths.begin());
      return grid.groupWidth - total(grid.own) + total(widths) <= widest;
    });
    // A later column cannot line up once one to its left differs, so the search ends here.
    if (!fits) break;
    ++aligned;
  }
  for (const Grid& grid : grids)
    for (int column = 0; column < aligned; ++column) grid.layout->setColumnMinimumWidth(column, shared[column]);
}

// The room a value label needs for the widest of its texts, given as "-300.000 °C|1000.000 °C":
// each number written as the user's locale writes numbers (decimal separator and minus sign),
// with its unit. Some locales, and texts copied from elsewhere, write the minus as "−", wider
// than "-": room for the wider of the two.
int widthToHold(const QString& samples, const QFontMetrics& metrics) {
  const NumberText user;
  const QString minus = user.locale().negativeSign();
  int widest = 0;
  for (const QString& sample : samples.split(QLatin1Char('|'))) {
    const qsizetype blank = sample.indexOf(QLatin1Char(' '));
    const QString number = blank < 0 ? sample : sample.left(blank);
    const QString unit = blank < 0 ? QString() : sample.mid(blank);
    const QString shown = NumberText::translate(number, NumberText::invariant(), user) + unit;
    QString withWideMinus = shown;
    if (shown.startsWith(minus)) withWideMinus.replace(0, minus.size(), QChar(0x2212));
    widest = std::max({widest, metrics.horizontalAdvance(shown), metrics.horizontalAdvance(withWideMinus)});
  }
  return widest;
}

bool isBox(const LayoutNode& node) { return node.kind == LayoutKind::HBox || node.kind == LayoutKind::VBox; }

bool holdsWideList(const LayoutNode& node) {
  return std::any_of(node.children.begin(), node.children.end(), [](const LayoutNode& child) {
    return (child.kind == LayoutKind::ListBox && child.hasFlag("wide")) || holdsWideList(child);
  });
}

bool growsTall(const LayoutNode& node) {
  return std::any_of(node.children.begin(), node.children.end(), [](const LayoutNode& child) {
    const bool tallList = child.kind == LayoutKind::ListBox && child.hasFlag("wide") && !child.attributes.contains("lines");
    return child.kind == LayoutKind::Chart || tallList || growsTall(child);
  });
}

// Looks at direct children only, as a row is laid out only when it stands directly in a group.
bool groupHasRows(const LayoutNode& node) {
  for (const LayoutNode& child : node.children)
    if (child.kind == LayoutKind::Row) return true;
  return false;
}

}  // namespace

// The model is kept by reference and must outlive the builder. The caption lookup may be empty.
WindowBuilder::WindowBuilder(ControlModel& model, RowCaptionLookup captions)
    : model_(model), captions_(std::move(captions)) {}

QWidget* WindowBuilder::buildContent(const LayoutNode& window) {
  auto* content = new QWidget;
  content->setObjectName(window.name + QStringLiteral("_content"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(4);
  for (const LayoutNode& child : window.children) placeInBox(child, *layout);
  return content;
}

QString WindowBuilder::rowCaption(const LayoutNode& node) const {
  // The node's own caption wins, even an empty one; then comes the lookup, and a row unknown to it
  // shows its control name.
  if (node.attributes.contains("caption")) return node.attribute("caption");
  const QString caption = captions_ ? captions_(node.name) : QString();
  return caption.isEmpty() ? node.name : caption;
}

void WindowBuilder::placeInBox(const LayoutNode& node, QBoxLayout& layout) {
  switch (node.kind) {
    case LayoutKind::HBox:
      if (node.hasFlag("wrap")) {
        layout.addWidget(createWrappingRow(node));
        return;
      }
      [[fallthrough]];
    case LayoutKind::VBox: {
      auto* box = node.kind == LayoutKind::HBox ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                                : static_cast<QBoxLayout*>(new QVBoxLayout);
      box->setSpacing(6);
      for (const LayoutNode& child : node.children) placeInBox(child, *box);
      // Side by side, groups keep their natural width; stacked, they keep their natural height.
      if (!node.hasFlag("wide")) box->addStretch(1);
      if (node.kind == LayoutKind::VBox) alignStackedGroupColumns(*box);
      layout.addLayout(box);
      return;
    }
    case LayoutKind::Stretch: layout.addStretch(1); return;
    case LayoutKind::Timer: return;
    case LayoutKind::Note: layout.addWidget(noteText(node.text)); return;
    case LayoutKind::Caption: layout.addWidget(staticText(node.text)); return;
    case LayoutKind::Group: {
      // Side by side, a group with a wide list takes the width its neighbours leave.
      const bool sideBySide = layout.direction() == QBoxLayout::LeftToRight;
      layout.addWidget(createGroup(node), sideBySide && holdsWideList(node) ? 1 : 0,
                       sideBySide ? Qt::AlignTop : Qt::Alignment());
      return;
    }
    case LayoutKind::Tabs: layout.addWidget(createTabs(node), 1); return;
    default: break;
  }
  QWidget* widget = createControlWidget(node);
  if (!widget) return;
  if (!node.attributes.contains("caption")) {
    // Charts take the height the page has left.
    layout.addWidget(widget, node.kind == LayoutKind::Chart ? 1 : 0);
    return;
  }
  auto* pair = new QHBoxLayout;
  pair->addWidget(staticText(node.attribute("caption")));
  pair->addWidget(widget);
  pair->addStretch(1);
  layout.addLayout(pair);
}

QWidget* WindowBuilder::createWrappingRow(const LayoutNode& node) {
  auto* row = new QWidget;
  row->setObjectName(kWrappingRowName);
  auto* flow = new FlowLayout(row, 8);
  for (const LayoutNode& child : node.children) {
    // Each element moves to the next line as a whole.
    auto* piece = new QWidget;
    auto* box = new QVBoxLayout(piece);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    placeInBox(child, *box);
    flow->addWidget(piece);
  }
  return row;
}

// Fills one grid line and returns the last column it used, which tells placeInGrid where a
// `beside` element may go. The inputs are found by name in the model, not in the layout.
int WindowBuilder::placeRow(const LayoutNode& node, QGridLayout& grid, int row) {
  grid.addWidget(staticText(rowCaption(node)), row, kCaptionColumn);
  const bool wide = node.hasFlag("wide");
  // No node is passed, so the row's size attributes and flags do not reach its widgets; `wide` is
  // handled here instead.
  QWidget* value = createBoundWidget(ControlKind::Label, node.name, nullptr);
  auto* valueLabel = static_cast<QLabel*>(value);
  valueLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  valueLabel->setMinimumWidth(wide ? kWideValueWidth : kValueWidth);
  makeSelectableOnHover(*valueLabel);
  grid.addWidget(value, row, kActualColumn);

  const QString textBox = inputNameFor(node.name, QStringLiteral("textBox_"));
  const QString comboBox = inputNameFor(node.name, QStringLiteral("comboBox_"));
  QWidget* input = nullptr;
  // A text box takes precedence; the combo box is looked up only when the model has no text box of
  // that name.
  if (model_.contains(textBox)) input = createBoundWidget(ControlKind::TextBox, textBox, nullptr);
  else if (model_.contains(comboBox)) input = createBoundWidget(ControlKind::ComboBox, comboBox, nullptr);
  if (!input) return kActualColumn;
  // Without a node a text box is created as a single line edit, so the other branch is the combo
  // box.
  if (qobject_cast<QLineEdit*>(input)) {
    input->setMinimumWidth(wide ? kWideValueWidth : kInputWidth);
  } else {
    input->setMinimumWidth(kInputWidth);
    // The open list still shows its entries in full; only the closed box is limited.
    input->setMaximumWidth(kSelectionInputWidth);
    int widest = 0;
    for (const QString& item : model_[comboBox].items())
      widest = std::max(widest, valueLabel->fontMetrics().horizontalAdvance(item));
    // Replaces the minimum set above, also for a wide row. A longest entry of 120 pixels gives 120
    // + 14 = 134; one of 60 is raised to 90 and one of 200 is held at 180. The entries are
    // measured once, at build time.
    valueLabel->setMinimumWidth(std::clamp(widest + kFramedTextPadding, kValueWidth, kSelectionValueWidth));
  }
  grid.addWidget(input, row, kNewColumn);
  return kNewColumn;
}

void WindowBuilder::placeInGrid(const LayoutNode& node, QGridLayout& grid, GridCursor& cursor) {
  // A wide control, and a box that holds a wide list, also span the spare column, so that they
  // take the whole width of their group: a list's lines read better the wider it is. Other
  // boxes keep to the columns, or their text boxes would widen the page.
  const bool fillsGroup = node.hasFlag("wide") && (!isBox(node) || holdsWideList(node));
  auto fullWidth = [&grid, &cursor, fillsGroup](QWidget* widget, Qt::Alignment alignment = {}) {
    grid.addWidget(widget, cursor.row++, 0, 1, fillsGroup ? kColumnCount + 1 : kColumnCount, alignment);
    cursor.lastColumn = kColumnCount - 1;
  };
  switch (node.kind) {
    case LayoutKind::Row:
      cursor.lastColumn = placeRow(node, grid, cursor.row++);
      return;
    case LayoutKind::Columns:
      grid.addWidget(columnHeader(QStringLiteral("Actual")), cursor.row, kActualColumn);
      grid.addWidget(columnHeader(QStringLiteral("New")), cursor.row++, kNewColumn);
      return;
    case LayoutKind::Note: fullWidth(noteText(node.text)); return;
    case LayoutKind::Caption: fullWidth(columnHeader(node.text)); return;
    case LayoutKind::Stretch: grid.setRowStretch(cursor.row++, 1); return;
    case LayoutKind::Group: fullWidth(createGroup(node)); return;
    case LayoutKind::Tabs: fullWidth(createTabs(node)); return;
    case LayoutKind::HBox:
    case LayoutKind::VBox: {
      auto* holder = new QWidget;
      auto* box = node.kind == LayoutKind::HBox ? static_cast<QBoxLayout*>(new QHBoxLayout(holder))
                                                : static_cast<QBoxLayout*>(new QVBoxLayout(holder));
      box->setContentsMargins(0, 0, 0, 0);
      for (const LayoutNode& child : node.children) placeInBox(child, *box);
      if (node.kind == LayoutKind::HBox && !node.hasFlag("wide")) box->addStretch(1);
      fullWidth(holder);
      return;
    }
    default: break;
  }
  QWidget* widget = createControlWidget(node);
  if (!widget) return;
  if (node.hasFlag("beside") && cursor.row > 0 && cursor.lastColumn + 1 < kColumnCount) {
    grid.addWidget(widget, cursor.row - 1, ++cursor.lastColumn, Qt::AlignLeft);
    return;
  }
  if (node.attributes.contains("caption")) {
    grid.addWidget(staticText(node.attribute("caption")), cursor.row, kCaptionColumn);
    const int span = node.attribute("span", "1").toInt();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      // A value shown beside a caption looks like the values of bound rows.
      label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      label->setMinimumWidth(kValueWidth);
    }
    grid.addWidget(widget, cursor.row++, kActualColumn, 1, span);
    cursor.lastColumn = kActualColumn + span - 1;
    return;
  }
  fullWidth(widget, node.hasFlag("wide") ? Qt::Alignment() : Qt::AlignLeft);
}

QWidget* WindowBuilder::createGroup(const LayoutNode& node) {
  auto* group = static_cast<QGroupBox*>(createBoundWidget(ControlKind::GroupBox, node.name, &node));
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(3);
  // An empty last column takes the spare width, so the columns stay packed to the left.
  grid->setColumnStretch(kColumnCount, 1);
  GridCursor cursor;
  // A reference, so the header line below also moves the cursor that the children are placed with.
  int& row = cursor.row;
  if (groupHasRows(node)) {
    grid->addWidget(columnHeader(QStringLiteral("Actual")), row, kActualColumn);
    bool anyInput = false;
    for (const LayoutNode& child : node.children) {
      if (child.kind != LayoutKind::Row) continue;
      // The same names are looked up as in placeRow; both must follow one rule, or the header
      // would not match the inputs.
      anyInput = anyInput || model_.contains(inputNameFor(child.name, QStringLiteral("textBox_"))) ||
                 model_.contains(inputNameFor(child.name, QStringLiteral("comboBox_")));
    }
    if (anyInput) grid->addWidget(columnHeader(QStringLiteral("New")), row, kNewColumn);
    ++row;
  }
  for (const LayoutNode& child : node.children) placeInGrid(child, *grid, cursor);
  return group;
}

QWidget* WindowBuilder::createPage(const LayoutNode& node) {
  // A page that holds a tab control gives it all its room; its inner pages scroll themselves.
  // A chart, or a wide list without a height of its own, takes the height the page has left.
  const bool holdsTabs = std::any_of(node.children.begin(), node.children.end(),
                                     [](const LayoutNode& child) { return child.kind == LayoutKind::Tabs; });
  const bool givesItsHeight = holdsTabs || growsTall(node);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(node.name);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);
  for (const LayoutNode& child : node.children) placeInBox(child, *layout);
  if (!givesItsHeight) layout->addStretch(1);
  alignStackedGroupColumns(*layout);
  scroll->setWidget(content);
  widgets_.insert(node.name, scroll);
  if (Control* control = model_.find(node.name)) bindWidget(*scroll, *control);
  return scroll;
}

QWidget* WindowBuilder::createTabs(const LayoutNode& node) {
  auto* tabs = new QTabWidget;
  tabs->setObjectName(node.name);
  applySize(*tabs, node);
  QHash<QString, QWidget*> pages;
  // All pages are built up front, whether or not the control lists them now, so that a page can
  // appear later without being built.
  for (const LayoutNode& page : node.children) pages.insert(page.name, createPage(page));
  widgets_.insert(node.name, tabs);
  // Only the binding puts pages into the tab widget; it stays empty when the model has no control
  // of this name.
  if (Control* control = model_.find(node.name)) bindTabs(*tabs, *control, model_, pages);
  return tabs;
}

QWidget* WindowBuilder::createControlWidget(const LayoutNode& node) {
  static const QHash<LayoutKind, ControlKind> kinds{
      {LayoutKind::Label, ControlKind::Label},       {LayoutKind::TextBox, ControlKind::TextBox},
      {LayoutKind::ComboBox, ControlKind::ComboBox}, {LayoutKind::CheckBox, ControlKind::CheckBox},
      {LayoutKind::Button, ControlKind::Button},     {LayoutKind::ProgressBar, ControlKind::ProgressBar},
      {LayoutKind::ListBox, ControlKind::ListBox},   {LayoutKind::Link, ControlKind::LinkLabel},
      {LayoutKind::Panel, ControlKind::Panel},       {LayoutKind::Chart, ControlKind::Chart},
      {LayoutKind::Image, ControlKind::Image},
  };
  const auto kind = kinds.find(node.kind);
  // Rows, column headers and other kinds that are pure layout have no entry and give no widget.
  if (kind == kinds.end()) return nullptr;
  return createBoundWidget(*kind, node.name, &node);
}

QWidget* WindowBuilder::createBoundWidget(ControlKind kind, const QString& name, const LayoutNode* node) {
  QWidget* widget = nullptr;
  const bool multiline = node && node->hasFlag("multiline");
  switch (kind) {
    case ControlKind::Label: {
      if (node && (node->hasFlag("elide") || node->attributes.contains("fits"))) {
        auto* label = new ElidingLabel;
        if (node->attributes.contains("fits")) {
          // Wide enough for the widest value it can show, and for the text it starts with.
          const QString samples = node->attribute("fits") + QLatin1Char('|') + node->text;
          label->setMinimumWidth(widthToHold(samples, label->fontMetrics()) + 2 * label->frameWidth() + 2);
          label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        }
        // The whole text, however much of it the line shows.
        if (Control* control = model_.find(name)) {
          QObject::connect(control, &Control::changed, label, [label, control] {
            const QString tip = plainToolTip(control->text());
            if (label->toolTip() != tip) label->setToolTip(tip);
          });
        }
        widget = label;
        break;
      }
      QLabel* label = plainLabel();
      if (multiline) {
        // A long text (an error description with its advice) breaks into lines and makes the
        // label taller; it never makes the page wider than the window.
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(kWideValueWidth);
      }
      widget = label;
      break;
    }
    case ControlKind::LinkLabel: {
      auto* link = new QLabel;
      link->setTextFormat(Qt::RichText);
      widget = link;
      break;
    }
    case ControlKind::TextBox:
      if (multiline) {
        auto* edit = new QPlainTextEdit;
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        widget = edit;
      } else {
        auto* edit = new QLineEdit;
        if (node && node->hasFlag("password")) {
          edit->setEchoMode(QLineEdit::Password);
          edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        }
        widget = edit;
      }
      break;
    case ControlKind::ComboBox: {
      auto* combo = new ElidingComboBox;
      combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      widget = combo;
      break;
    }
    case ControlKind::ListBox: {
      if (node && node->attributes.contains("columns")) {
        widget = createColumnList(node->attribute("columns").split('|'));
        break;
      }
      auto* list = new QListWidget;
      // A read-only list is text to read: nothing in it to pick.
      if (node && node->hasFlag("readonly")) list->setSelectionMode(QAbstractItemView::NoSelection);
      widget = list;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox;
      if (node && node->attributes.contains("swatch")) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor(node->attribute("swatch")));
        box->setIcon(QIcon(swatch));
      }
      widget = box;
      break;
    }
    case ControlKind::Button: widget = new QPushButton; break;
    case ControlKind::GroupBox: widget = new QGroupBox; break;
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar;
      bar->setMinimumWidth(200);
      widget = bar;
      break;
    }
    case ControlKind::Panel: {
      auto* panel = new QFrame;
      panel->setFrameStyle(QFrame::Box | QFrame::Plain);
      widget = panel;
      break;
    }
    case ControlKind::Chart: {
      auto* plot = new QCustomPlot;
      plot->setMinimumSize(400, 300);
      plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      widget = plot;
      break;
    }
    case ControlKind::Image: widget = createMonitorImage(); break;
    default: return nullptr;
  }
  widget->setObjectName(name);
  wheelOnlyWithFocus(*widget);
  if (node) applySize(*widget, *node);
  if (widgets_.contains(name)) duplicates_ << name;
  widgets_.insert(name, widget);
  if (Control* control = model_.find(name)) bindWidget(*widget, *control);
  return widget;
}

}  // namespace vkc
