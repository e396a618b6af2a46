#pragma once
// What a bound control says about itself when the pointer rests on it: its caption and unit,
// the limits the controller reported (once they were read), its configuration key, parameter
// number and instance, and its remote names. Built when it is shown, so limits read again
// after a reconnection show at once.

#include <QString>

#include "params/binding_table.h"
#include "params/number_text.h"
#include "params/par_limits.h"
#include "params/setting_index.h"

namespace vkc {

QString settingTooltip(const BindingRow& row, const SettingNames& names, const sParLimits& limits,
                       const NumberText& numbers);

}  // namespace vkc
