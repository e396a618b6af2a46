/*
 * Redraws a tab widget from its control through one refresh function, run once at binding and
 * again when the tab control or a page's control changes. A page is recognised by its object name,
 * which must equal its name in the control's list. The user's tab changes go back as the selected
 * index.
 */
#include "ui/tab_binding.h"

#include <QSignalBlocker>
#include <QTabWidget>

#include "controls/control_model.h"

namespace vkc {

void bindTabs(QTabWidget& tabs, Control& control, const ControlModel& model, const QHash<QString, QWidget*>& pages) {
  auto show = [&tabs, &control, &model, pages] {
    QStringList shown;
    for (int i = 0; i < tabs.count(); ++i) shown << tabs.widget(i)->objectName();
    // Rebuilding the tabs moves the current index; unblocked, those passing values would overwrite
    // the control's selection.
    const QSignalBlocker blocker(tabs);
    if (shown != control.items()) {
      while (tabs.count() > 0) tabs.removeTab(0);
      for (const QString& name : control.items()) {
        QWidget* page = pages.value(name);
        if (!page) continue;
        const Control* pageControl = model.find(name);
        tabs.addTab(page, pageControl ? pageControl->text() : name);
      }
    }
    for (int i = 0; i < tabs.count(); ++i) {
      const Control* pageControl = model.find(tabs.widget(i)->objectName());
      if (pageControl && tabs.tabText(i) != pageControl->text()) tabs.setTabText(i, pageControl->text());
    }
    const int selected = control.selectedIndex() < 0 ? 0 : control.selectedIndex();
    if (tabs.currentIndex() != selected && selected < tabs.count()) tabs.setCurrentIndex(selected);
  };
  QObject::connect(&control, &Control::changed, &tabs, show);
  for (const QString& name : pages.keys())
    if (const Control* page = model.find(name)) QObject::connect(page, &Control::changed, &tabs, show);
  QObject::connect(&tabs, &QTabWidget::currentChanged, &control, &Control::setSelectedIndex);
  show();
}

}  // namespace vkc
