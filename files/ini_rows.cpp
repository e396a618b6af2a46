#include "files/ini_rows.h"

#include "controls/control.h"
#include "files/config_file_values.h"
#include "files/config_file_write.h"
#include "params/sweep_modes.h"

namespace vkc {

std::optional<FileEntry> fileEntry(const BoundRow& row, const QString& value, const NumberText& iniNumbers,
                                   const NumberText& userNumbers) {
  // No character read leaves the row as it is, like a missing key.
  if (value.isEmpty()) return std::nullopt;
  const QString& shown = row.label->text();
  switch (row.row->kind) {
    case RowKind::Text: return FileEntry{value, 0, value != shown};
    case RowKind::Numeric: {
      const std::optional<double> number = iniNumbers.toDouble(value);
      if (!number) return std::nullopt;
      const std::optional<double> current = userNumbers.toDouble(shown);
      return FileEntry{userNumbers.general(*number), 0, !current || *current != *number};
    }
    case RowKind::Selection: {
      const qsizetype entry = row.input->items().indexOf(value);
      // Entry 0 is the empty "no change" entry, never a value.
      if (entry < 1) return std::nullopt;
      return FileEntry{value, static_cast<int>(entry), value != shown};
    }
  }
  return std::nullopt;
}

void applyFileEntry(const BoundRow& row, const FileEntry& entry) {
  if (row.row->kind == RowKind::Selection) {
    row.input->setSelectedIndex(entry.selectedIndex);
  } else {
    row.input->setText(entry.text);
  }
}

bool importSkips(const BindingRow& row, bool skipCalibration, bool skipDeviceAddress) {
  // The hardware block holds the maker's settings of one particular device.
  if (row.block == RowBlock::Hardware) return true;
  // Another controller's address would make this one answer where the other one does.
  if (row.block == RowBlock::DeviceAddress) return skipDeviceAddress;
  return row.block == RowBlock::Calibration && skipCalibration;
}

IniFileRows::IniFileRows(ParConfigMode mode, const NumberText& userNumbers)
    : mode_(mode), userNumbers_(userNumbers) {}

void IniFileRows::beginExport(std::vector<ConfigFileValue>& target) {
  end();
  target_ = &target;
}

void IniFileRows::beginImport(const ConfigFileValues& source, ImportSummary& summary, bool skipCalibration,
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
  return mode_ == ParConfigMode::IniImport && importSkips(row, skipCalibration_, skipDeviceAddress_);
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
  target_->push_back({section, row.row->label, value});
}

void IniFileRows::importRow(const char* section, const BoundRow& row) {
  if (!row.input) return;
  const QString key = row.row->label;
  const std::optional<QByteArray> stored = source_->value(section, key.toLatin1());
  if (!stored) {
    summary_->missing.append(key);
    return;
  }
  const QString value = source_->decode(*stored);
  const std::optional<FileEntry> entry = fileEntry(row, value, iniNumbers_, userNumbers_);
  if (!entry) {
    summary_->unusable.append(key);
    return;
  }
  applyFileEntry(row, *entry);
  // Filled in as the file has it (the entry is then marked invalid and not sent), never
  // replaced by look-alike characters the user did not choose.
  if (row.row->kind == RowKind::Text && !displayTextBytes(value)) summary_->uncarriable.append(key);
  summary_->imported.push_back(&row);
  if (entry->differs) summary_->differing.push_back(&row);
}

}  // namespace vkc
