#pragma once
// The configuration file's rows: the sweep hands every row of the binding table to `IniFile`,
// which takes the label's value for the file (export) or fills the input control from the
// file's values (import). The file itself is read and written off the event thread (see
// config_file_values.h and config_file_write.h); the sweep only deals in plain values.

#include <optional>
#include <vector>

#include <QStringList>

#include "params/number_text.h"
#include "params/sweep_row_handler.h"

namespace vkc {

class ConfigFileValues;
struct ConfigFileValue;

// Numeric and selection rows.
inline constexpr char kSrvPar[] = "SRV_PAR";
// The display texts.
inline constexpr char kBigPar[] = "BIG_PAR";

// What an import made of the file, so the user learns what a following write will change.
struct ImportSummary {
  QString readError;                        // the file could not be read: it counted as empty
  // The file was read, but nothing was imported (the connection it was meant for was lost
  // meanwhile, the window closed); no input changed.
  QString notCarriedOut;
  bool fileMissing = false;                 // nothing was at the path (readError says so too)
  std::vector<const BoundRow*> imported;    // inputs filled from the file
  std::vector<const BoundRow*> differing;   // of those, the ones unlike the controller's value
  QStringList unusable;  // keys whose value is empty, no number, or no entry of the list
  QStringList missing;   // keys the import looked for and the file lacks
  // keys of the file's two sections that name no row: the first kMaxNamesInALine of them, and
  // how many there are
  QStringList unknown;
  qsizetype unknownCount = 0;
  // display texts filled in with characters the controller cannot take (above code 255)
  QStringList uncarriable;
  bool calibrationSkipped = false;
  bool deviceAddressSkipped = false;  // the file holds one, but of another controller
};

// What an export could not write as the window shows it.
struct ExportSummary {
  QStringList cut;           // values longer than the file's 119 characters, written cut
  QStringList unencodable;   // values the file's 8-bit encoding cannot hold, not written
};

// What a file's value puts into a row's input, as an import would.
struct FileEntry {
  QString text;           // text boxes
  int selectedIndex = 0;  // selection lists
  bool differs = false;   // unlike the controller's value that the row's label shows
};
// Nothing when the value cannot be taken (empty, no number, no entry of the list).
std::optional<FileEntry> fileEntry(const BoundRow& row, const QString& value, const NumberText& iniNumbers,
                                   const NumberText& userNumbers);
void applyFileEntry(const BoundRow& row, const FileEntry& entry);
// The rows an import leaves out: the maker's settings always, the calibration and the device
// address when told.
bool importSkips(const BindingRow& row, bool skipCalibration, bool skipDeviceAddress);

class IniFileRows : public SweepRowHandler {
 public:
  // `mode` is IniExport or IniImport; `userNumbers` reads and writes the window's numbers.
  IniFileRows(ParConfigMode mode, const NumberText& userNumbers);

  // The export sweep about to run adds every row's value to `target`.
  void beginExport(std::vector<ConfigFileValue>& target);
  // The file values of the import sweep about to run, which reports into `summary` and leaves
  // out the calibration rows when `skipCalibration` and the device address when
  // `skipDeviceAddress`.
  void beginImport(const ConfigFileValues& source, ImportSummary& summary, bool skipCalibration,
                   bool skipDeviceAddress);
  // Outside a sweep of its own the rows do nothing.
  void end();

  bool numeric(const BoundRow& row) override;
  bool selection(const BoundRow& row) override;
  void text(const BoundRow& row) override;
  bool skips(const BindingRow& row) const override;

  // One row: export takes the label's value for the label's name, import fills the input.
  void IniFile(const char* section, const BoundRow& row);

 private:
  void exportRow(const char* section, const BoundRow& row);
  void importRow(const char* section, const BoundRow& row);
  ParConfigMode mode_;
  const NumberText& userNumbers_;
  NumberText iniNumbers_ = NumberText::invariant();
  std::vector<ConfigFileValue>* target_ = nullptr;
  const ConfigFileValues* source_ = nullptr;
  ImportSummary* summary_ = nullptr;
  bool skipCalibration_ = false;
  bool skipDeviceAddress_ = false;
};

}  // namespace vkc
