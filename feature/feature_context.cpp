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
  RequestGate* gate = &requestGate;
  QObject::connect(&control, &Control::clicked, [gate, flag] { gate->raise(flag); });
  if (const GatedRequest* request = RequestGate::find(flag)) requestGate.gateButton(control, request->need);
}

void FeatureContext::gateButton(const char* button, RequestNeed need) {
  requestGate.gateButton(this->control(button), need);
}

}  // namespace vkc
