#include "controls/window_layout.h"

#include <QFile>
#include <QtGlobal>

#include "controls/colors.h"
#include "controls/layout_parser.h"

namespace vkc {

namespace {

const QString kLayoutDirectory = QStringLiteral(":/vkc/layout/");
const QString kWindowFile = QStringLiteral("window.layout");

// Also serves as the parser's include reader, so included names are resolved in the same resource
// directory as the main file.
std::optional<QString> readLayoutFile(const QString& fileName) {
  QFile file(kLayoutDirectory + fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

LayoutNode loadWindowLayout() {
  const std::optional<QString> text = readLayoutFile(kWindowFile);
  if (!text) qFatal("window layout resource %s is missing", qPrintable(kWindowFile));
  LayoutParseResult result = parseLayout(kWindowFile, *text, readLayoutFile);
  if (!result.ok()) qFatal("window layout: %s", qPrintable(result.error));
  if (result.nodes.size() != 1 || result.nodes.front().kind != LayoutKind::Window)
    qFatal("window layout: %s must describe exactly one window", qPrintable(kWindowFile));
  // The explicit move is needed because the node is an element of the result, which the language
  // would otherwise copy with its whole subtree.
  return std::move(result.nodes.front());
}

QColor namedColor(const QString& name) {
  static const QHash<QString, QColor> colors{
      {"red", colors::kRed},       {"lime", colors::kLime},   {"orange", colors::kOrange},
      {"yellow", colors::kYellow}, {"skyblue", colors::kSkyBlue}, {"gray", colors::kGray},
      {"black", colors::kBlack},
  };
  // Matching ignores case. An unknown name gives a default-constructed QColor, which is invalid,
  // rather than an error.
  return colors.value(name.toLower());
}

std::optional<ControlKind> controlKindOf(LayoutKind kind) {
  switch (kind) {
    case LayoutKind::Tabs: return ControlKind::TabControl;
    case LayoutKind::Page: return ControlKind::TabPage;
    case LayoutKind::Group: return ControlKind::GroupBox;
    case LayoutKind::Label: return ControlKind::Label;
    case LayoutKind::TextBox: return ControlKind::TextBox;
    case LayoutKind::ComboBox: return ControlKind::ComboBox;
    case LayoutKind::CheckBox: return ControlKind::CheckBox;
    case LayoutKind::Button: return ControlKind::Button;
    case LayoutKind::ProgressBar: return ControlKind::ProgressBar;
    case LayoutKind::ListBox: return ControlKind::ListBox;
    case LayoutKind::Link: return ControlKind::LinkLabel;
    case LayoutKind::Panel: return ControlKind::Panel;
    case LayoutKind::Chart: return ControlKind::Chart;
    case LayoutKind::Image: return ControlKind::Image;
    case LayoutKind::Timer: return ControlKind::Timer;
    // Window, rows, unnamed texts and pure layout kinds get no control; they exist only in the
    // layout tree.
    default: return std::nullopt;
  }
}

void createControl(ControlModel& model, const LayoutNode& node) {
  const std::optional<ControlKind> kind = controlKindOf(node.kind);
  if (!kind) return;
  // If the name was already added with the same kind, this returns that control, and the settings
  // below are applied on top of it.
  Control& control = model.add(*kind, node.name, node.text);
  if (node.hasFlag("disabled")) control.setEnabled(false);
  if (node.hasFlag("hidden")) control.setVisible(false);
  if (node.hasFlag("checked")) control.setChecked(true);
  if (node.hasFlag("readonly")) control.setReadOnly(true);
  if (node.attributes.contains("color")) control.setBackColor(namedColor(node.attribute("color")));
  // The list is filled before the selection is set, so the index refers to entries that are
  // already there.
  if (node.hasItems) control.setItems(node.items);
  if (node.attributes.contains("selected")) control.setSelectedIndex(node.attribute("selected").toInt());
  // One bound is enough: the other takes its default, so max=500 alone gives the range 0 to 500.
  if (node.attributes.contains("min") || node.attributes.contains("max"))
    control.setRange(node.attribute("min", "0").toInt(), node.attribute("max", "100").toInt());
  if (node.attributes.contains("value")) control.setValue(node.attribute("value").toInt());
  // An interval is stored as the control's value. If a line gives both keys, the interval wins
  // because it is set last.
  if (node.attributes.contains("interval")) control.setValue(node.attribute("interval").toInt());
  if (node.attribute("style") == QLatin1String("marquee")) control.setProgressStyle(ProgressStyle::Marquee);
  if (node.kind == LayoutKind::Tabs) {
    // A tab control's items are the names of its pages, not their captions, in the order shown.
    QStringList pages;
    for (const LayoutNode& page : node.children) pages << page.name;
    control.setItems(pages);
  }
}

// A parent is handled before its children, so the model lists controls in the order of the
// description. Recursion continues below nodes without a control, since boxes and the window
// itself contain elements that need one.
void createControls(ControlModel& model, const LayoutNode& node) {
  createControl(model, node);
  for (const LayoutNode& child : node.children) createControls(model, child);
}

}  // namespace

const LayoutNode& windowLayout() {
  // Static initialisation runs the loader once, and the returned reference stays valid until the
  // program ends.
  static const LayoutNode layout = loadWindowLayout();
  return layout;
}

void createWindowControls(ControlModel& model) { createControls(model, windowLayout()); }

namespace {

void collectGroupCaptions(const LayoutNode& node, const QString& group, QHash<QString, QString>& captions) {
  const QString inner = node.kind == LayoutKind::Group ? node.text : group;
  if (!node.name.isEmpty() && node.kind != LayoutKind::Group && !inner.isEmpty()) captions.insert(node.name, inner);
  for (const LayoutNode& child : node.children) collectGroupCaptions(child, inner, captions);
}

}  // namespace

QHash<QString, QString> groupCaptions(const LayoutNode& root) {
  QHash<QString, QString> captions;
  collectGroupCaptions(root, {}, captions);
  return captions;
}

// Searches depth first, parent before children, and returns the first match. The pointer leads
// into the caller's tree and is valid only as long as that tree is.
const LayoutNode* findLayoutNode(const LayoutNode& root, const QString& name) {
  if (root.name == name) return &root;
  for (const LayoutNode& child : root.children)
    if (const LayoutNode* found = findLayoutNode(child, name)) return found;
  return nullptr;
}

}  // namespace vkc
