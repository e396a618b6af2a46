#pragma once
// The login box on the bottom strip: the right access code adds the maker-level pages and the
// debug groups, and disables the box so the login cannot be repeated. A wrong entry only
// empties the box. Until then the maker-level pages are not part of the window.

#include "app/access_code.h"
#include "feature/feature_context.h"

namespace vkc {

class LoginFeature : public Feature {
 public:
  explicit LoginFeature(FeatureContext& context);

  void button_login_Click();

 private:
  AccessCode accessCode_;
  Control& textBox_login_;
  Control& button_login_;
  Control& tabControl1_;
  std::vector<Control*> gatedGroups_;
};

}  // namespace vkc
