#pragma once
// Builds the window's widgets from the layout description and binds each to its control in
// the model. Pages scroll on their own, groups arrange their rows in the columns caption,
// "Actual" and "New".

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

#include "controls/control_model.h"
#include "controls/layout_node.h"

class QBoxLayout;
class QGridLayout;
class QTabWidget;
class QWidget;

namespace vkc {

// The caption of a bound row (with its unit), by the row's display label name.
using RowCaptionLookup = std::function<QString(const QString& labelName)>;

class WindowBuilder {
 public:
  // The object name of a row whose elements continue on the next line when it is narrow.
  static constexpr char kWrappingRowName[] = "wrappingRow";

  WindowBuilder(ControlModel& model, RowCaptionLookup captions);

  // The window's content: tab control above, bottom strip below. Owned by the caller.
  QWidget* buildContent(const LayoutNode& window);

  // The widget built for a named control; nullptr when there is none.
  QWidget* widget(const QString& name) const { return widgets_.value(name); }
  const QHash<QString, QWidget*>& widgets() const { return widgets_; }
  // Names that were built more than once: a layout fault, as a control can stand in one place only.
  const QStringList& duplicates() const { return duplicates_; }

 private:
  void placeInBox(const LayoutNode& node, QBoxLayout& layout);
  // Where the next element of a group goes: its grid row, and the last column the line
  // above filled (for `beside`).
  struct GridCursor {
    int row = 0;
    int lastColumn = 0;
  };
  void placeInGrid(const LayoutNode& node, QGridLayout& grid, GridCursor& cursor);
  int placeRow(const LayoutNode& node, QGridLayout& grid, int row);
  QWidget* createGroup(const LayoutNode& node);
  QWidget* createWrappingRow(const LayoutNode& node);
  QWidget* createTabs(const LayoutNode& node);
  QWidget* createPage(const LayoutNode& node);
  QWidget* createControlWidget(const LayoutNode& node);
  QWidget* createBoundWidget(ControlKind kind, const QString& name, const LayoutNode* node);
  QString rowCaption(const LayoutNode& node) const;

  ControlModel& model_;
  RowCaptionLookup captions_;
  QHash<QString, QWidget*> widgets_;
  QStringList duplicates_;
};

}  // namespace vkc
