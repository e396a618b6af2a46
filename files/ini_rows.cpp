#include "files/ini_rows.h"

#include "controls/control.h"
#include "files/profile_file.h"

namespace vkc {

IniFileRows::IniFileRows(ParConfigMode mode, const NumberText& userNumbers)
    : mode_(mode), userNumbers_(userNumbers) {}

void IniFileRows::beginExport(ProfileFile& target) {
  end();
  target_ = &target;
}

void IniFileRows::beginImport(const ProfileFile& source, ImportSummary& summary, bool skipCalibration,
                              bool skipDeviceAddress) {
  end();
  source_ = &source;
  summary_ = &summary;
  skipCalibration_ = skipCalibration;
  skipDeviceAddress_ = skipDeviceAddress;
}

void IniFileRows::end() {
  target_ = nullptr;
  source_ = nullptr;
  summary_ = nullptr;
  skipCalibration_ = false;
  skipDeviceAddress_ = false;
}

bool IniFileRows::numeric(const BoundRow& row) {
  IniFile(kSrvPar, row);
  return false;
}

bool IniFileRows::selection(const BoundRow& row) {
  IniFile(kSrvPar, row);
  return false;
}

void IniFileRows::text(const BoundRow& row) { IniFile(kBigPar, row); }

bool IniFileRows::skips(const BindingRow& row) const {
  if (mode_ != ParConfigMode::IniImport) return false;
  // The hardware block holds the maker's settings of one particular device.
  if (row.block == RowBlock::Hardware) return true;
  // Another controller's address would make this one answer where the other one does.
  if (row.block == RowBlock::DeviceAddress) return skipDeviceAddress_;
  return row.block == RowBlock::Calibration && skipCalibration_;
}

void IniFileRows::IniFile(const char* section, const BoundRow& row) {
  if (mode_ == ParConfigMode::IniExport && target_) exportRow(section, row);
  if (mode_ == ParConfigMode::IniImport && source_) importRow(section, row);
}

void IniFileRows::exportRow(const char* section, const BoundRow& row) {
  const QString& shown = row.label->text();
  QString value = shown;
  // Numbers in the file always have a "." so that any locale reads them back; texts such as
  // "NA" or "?" go as they are.
  if (row.row->kind == RowKind::Numeric) {
    if (const auto number = userNumbers_.toDouble(shown)) value = iniNumbers_.general(*number);
  }
  target_->writeString(section, row.row->label.toLatin1(), value.toLatin1());
}

void IniFileRows::importRow(const char* section, const BoundRow& row) {
  if (!row.input) return;
  const QString key = row.row->label;
  const std::optional<QByteArray> stored = source_->value(section, key.toLatin1());
  if (!stored) {
    summary_->missing.append(key);
    return;
  }
  const std::optional<bool> differs = fillInput(row, QString::fromLatin1(*stored));
  if (!differs) {
    summary_->unusable.append(key);
    return;
  }
  summary_->imported.push_back(&row);
  if (*differs) summary_->differing.push_back(&row);
}

std::optional<bool> IniFileRows::fillInput(const BoundRow& row, const QString& value) const {
  // No character read leaves the row as it is, like a missing key.
  if (value.isEmpty()) return std::nullopt;
  const QString& shown = row.label->text();
  switch (row.row->kind) {
    case RowKind::Text:
      row.input->setText(value);
      return value != shown;
    case RowKind::Numeric: {
      const std::optional<double> number = iniNumbers_.toDouble(value);
      if (!number) return std::nullopt;
      row.input->setText(userNumbers_.general(*number));
      const std::optional<double> current = userNumbers_.toDouble(shown);
      return !current || *current != *number;
    }
    case RowKind::Selection: {
      const qsizetype entry = row.input->items().indexOf(value);
      // Entry 0 is the empty "no change" entry, never a value.
      if (entry < 1) return std::nullopt;
      row.input->setSelectedIndex(static_cast<int>(entry));
      return value != shown;
    }
  }
  return std::nullopt;
}

}  // namespace vkc
