#pragma once
// Keeps a tab widget showing exactly the pages its control lists, in that order, and the
// selected page in step with the control's selected index. The logic removes and appends
// pages (login) by changing the list; the page widgets live on while they are not shown.

#include <QHash>
#include <QString>

class QTabWidget;
class QWidget;

namespace vkc {

class Control;
class ControlModel;

// `pages` maps every page name the control may list to its widget.
void bindTabs(QTabWidget& tabs, Control& control, const ControlModel& model, const QHash<QString, QWidget*>& pages);

}  // namespace vkc
