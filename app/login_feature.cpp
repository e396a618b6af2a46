/*
 * Takes the maker-level pages out of the tab control at start and puts them back after a matching
 * code. The button and the Enter key lead to the same handler.
 */
#include "app/login_feature.h"

#include "controls/control.h"

namespace vkc {

namespace {

const QStringList kLoginPages = {QStringLiteral("tabPage_ZR"), QStringLiteral("tabPage_Control"),
                                 QStringLiteral("tabPage_Debug")};

}  // namespace

LoginFeature::LoginFeature(FeatureContext& context)
    : accessCode_(context.settings),
      textBox_login_(context.control("textBox_login")),
      button_login_(context.control("button_login")),
      tabControl1_(context.control("tabControl1")) {
  // The groups are only collected here; this class first touches their visibility after a
  // successful login.
  for (const char* group : {"groupBox_TEC1_DriverDebugVal", "groupBox_TEC2_DriverDebugVal",
                            "groupBox_SystemDebugValues", "groupBoxPowerSupplyTemperatures"}) {
    gatedGroups_.push_back(&context.control(group));
  }
  QStringList pages = tabControl1_.items();
  for (const QString& page : kLoginPages) pages.removeAll(page);
  tabControl1_.setItems(pages);

  QObject::connect(&button_login_, &Control::clicked, [this] { button_login_Click(); });
  QObject::connect(&textBox_login_, &Control::enterPressed, [this] { button_login_Click(); });
}

void LoginFeature::button_login_Click() {
  if (accessCode_.matches(textBox_login_.text())) {
    QStringList pages = tabControl1_.items();
    for (const QString& page : kLoginPages) {
      // Returning pages go to the end: A, tabPage_ZR, B becomes A, B at start and A, B,
      // tabPage_ZR, tabPage_Control, tabPage_Debug after login.
      if (!pages.contains(page)) pages.append(page);
    }
    tabControl1_.setItems(pages);
    for (Control* group : gatedGroups_) group->setVisible(true);
    button_login_.setEnabled(false);
    textBox_login_.setEnabled(false);
  }
  // Runs after a right entry too, so the code does not stay in the box.
  textBox_login_.setText(QString());
}

}  // namespace vkc
