/*
 * Gives features their shared services and collects failed control lookups until checkControls
 * reports them together.
 */
#include "feature/feature_context.h"

#include <QObject>

#include "controls/control_model.h"

namespace vkc {

FeatureContext::FeatureContext(const FeatureServices& services, const FeatureRegistries& registries)
    : FeatureServices(services), FeatureRegistries(registries) {}

FeatureContext::~FeatureContext() = default;

Control& FeatureContext::control(const QString& name) {
  if (Control* found = controls.find(name)) return *found;
  if (!missing_.contains(name)) missing_.append(name);
  standIns_.push_back(std::make_unique<Control>(ControlKind::Label, name));
  return *standIns_.back();
}

void FeatureContext::checkControls(const QString& feature) {
  if (missing_.isEmpty()) return;
  const QString text = QStringLiteral("The feature \"%1\" needs controls the window does not have: %2")
                           .arg(feature, missing_.join(QStringLiteral(", ")));
  // Emptied before throwing, so these names are not blamed on the next feature checked.
  missing_.clear();
  throw MissingControls(text.toStdString());
}

void FeatureContext::raiseOnClick(const char* button, bool RequestFlags::*flag) {
  Control& control = this->control(button);
  // The handler keeps the address of the shared flags, not of this context, so the flags must
  // outlive the connection.
  RequestFlags* requestFlags = &flags;
  QObject::connect(&control, &Control::clicked, [requestFlags, flag] { requestFlags->*flag = true; });
}

}  // namespace vkc
