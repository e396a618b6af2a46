#include "ui/column_list.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <memory>

#include "controls/control.h"
#include "ui/plain_tooltip.h"

namespace vkc {

QStringList columnsOf(const QString& line, int columnCount) {
  QStringList columns;
  qsizetype start = 0;
  const QLatin1String separator(kColumnSeparator);
  while (columns.size() + 1 < columnCount) {
    const qsizetype end = line.indexOf(separator, start);
    if (end < 0) break;
    columns << line.mid(start, end - start);
    start = end + separator.size();
  }
  columns << line.mid(start);
  return columns;
}

QTreeWidget* createColumnList(const QStringList& headers) {
  auto* list = new QTreeWidget;
  list->setColumnCount(static_cast<int>(headers.size()));
  list->setHeaderLabels(headers);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setTextElideMode(Qt::ElideRight);
  list->setWordWrap(false);
  QHeaderView* header = list->header();
  // The earlier columns (a time) are as wide as their texts; the last takes the rest of the
  // window and elides what it cannot show, so the list never scrolls sideways.
  header->setStretchLastSection(true);
  for (int column = 0; column + 1 < headers.size(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return list;
}

void bindColumnList(QTreeWidget& list, Control& control) {
  // The control also changes for its enabled and visible flags: the rows are made again only
  // when the lines did.
  auto shown = std::make_shared<QStringList>();
  auto show = [&list, &control, shown] {
    const QStringList& lines = control.items();
    if (lines == *shown && list.topLevelItemCount() == lines.size()) return;
    *shown = lines;
    const int columnCount = list.columnCount();
    QScrollBar* scroll = list.verticalScrollBar();
    // The newest line stays in view as lines arrive, also once the oldest ones are dropped;
    // a reader who scrolled back up keeps the place.
    const bool followNewest = scroll->value() == scroll->maximum();
    const QSignalBlocker blocker(list);
    list.clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(lines.size());
    for (const QString& line : lines) {
      auto* row = new QTreeWidgetItem(columnsOf(line, columnCount));
      const QString tip = plainToolTip(line);
      for (int column = 0; column < columnCount; ++column) row->setToolTip(column, tip);
      rows << row;
    }
    list.addTopLevelItems(rows);
    if (followNewest) list.scrollToBottom();
  };
  QObject::connect(&control, &Control::changed, &list, show);
  show();
}

}  // namespace vkc
