#pragma once
// How a table of entries names a bound row for a person: the page it is on, the setting (with
// its channel where both channels have it), the unit, the controller's limits and the entry as
// the window shows it. The review before a write and the comparison with a file share it.

#include <QString>

#include "params/sweep_row_handler.h"

namespace vkc {

class ParameterEngine;

class EntryDescriptions {
 public:
  explicit EntryDescriptions(ParameterEngine& params);

  // The tab path, "Advanced → GPIO → GPIO General".
  static QString page(const BindingRow& row);
  // The caption without its unit, with the channel where the row has one: "CH2 Target Object Temp".
  static QString setting(const BindingRow& row);
  // The unit in the caption's brackets, empty when it has none.
  static QString unit(const BindingRow& row);
  // "min … max" of a numeric row as the window shows numbers, "not read" before the limits were.
  QString limits(const BindingRow& row) const;
  // What a row's input holds, as the user sees it (a list's entry by its text).
  static QString entryText(const BoundRow& bound);

 private:
  ParameterEngine& params_;
};

}  // namespace vkc
