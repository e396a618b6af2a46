/*
 * Compares a configuration file with the values shown for the controller and lets the user take
 * over single rows. CompareWithFile() drives it: compare() sorts the bound rows into differing,
 * unchanged, unusable and not in file, table() turns the differing ones into a review table, and
 * takeOver() applies those the user ticked. The three share one ConfigComparison, and the order of
 * its differences links a table row to its tick and its input. Inputs are changed only in
 * takeOver().
 */
#include "files/config_compare.h"

#include <QFileInfo>

#include "controls/control.h"
#include "controls/dialogs.h"
#include "controls/file_dialogs.h"
#include "files/ini_config.h"
#include "files/config_file_values.h"
#include "params/parameter_engine.h"
#include "params/write_review.h"

namespace vkc {
namespace {

const QByteArray kSerialNumberKey("labelM_PAR_VER_HW_SERNR");

// Picks the singular for exactly one: 1 gives "1 value", 0 gives "0 values".
QString counted(qsizetype count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

}  // namespace

QStringList ConfigComparison::keys() const {
  QStringList result;
  for (const Difference& difference : differences) result.append(difference.row->row->label);
  return result;
}

ConfigCompare::ConfigCompare(ConfigCompareControls controls, IniConfig& ini, ParameterEngine& params, Dialogs& dialogs)
    : controls_(controls), ini_(ini), params_(params), dialogs_(dialogs), descriptions_(params) {}

ConfigComparison ConfigCompare::compare(const QString& path) const {
  ConfigComparison result;
  result.fileName = QFileInfo(path).fileName();
  // A path of exactly kMaxPathLength characters still passes. The file name is set before this
  // check, so it is there even when reading fails.
  if (path.size() > IniConfig::kMaxPathLength) {
    result.readError = QStringLiteral("The file path is longer than %1 characters.").arg(IniConfig::kMaxPathLength);
    return result;
  }
  // Read on the worker of the imports, as a large file would otherwise hold the window.
  const std::optional<ConfigFileValues> read = ini_.readValues(path, &result.readError);
  if (!read) return result;
  const ConfigFileValues& file = *read;
  result.readError = file.readError;
  // Copied before the return below, so a caller can tell a missing file from one that failed to
  // read for another reason.
  result.fileMissing = file.fileMissing;
  if (!result.readError.isEmpty()) return result;

  // A missing key becomes "---" and an empty one "ERROR"; neither text spells a number, so such a
  // file has no serial number to show in a warning.
  QByteArray storedSerialNumber = file.value(kSrvPar, kSerialNumberKey).value_or(QByteArrayLiteral("---"));
  if (storedSerialNumber.isEmpty()) storedSerialNumber = QByteArrayLiteral("ERROR");
  result.fileSerialNumber = NumberText::invariant().toInt32(file.decode(storedSerialNumber));
  // The window's text is parsed with the engine's number format, whereas the file's value above
  // uses the invariant one.
  const std::optional<std::int32_t> device = params_.numbers().toInt32(controls_.serialNumber.text());
  const bool sameSerialNumber = ini_.IsSerialNumberEqual(file);
  // Needs a number on both sides: 1001 in the file against 1002 on the device sets it, but a side
  // without a number leaves it false. That is why it is kept apart from sameSerialNumber, which
  // decides what is skipped.
  result.otherController = result.fileSerialNumber && device && *result.fileSerialNumber != *device;
  // What an import of this file would leave out is no difference the user could take over.
  const bool skipCalibration = controls_.importExpertSettings.checked() && !sameSerialNumber;
  const NumberText iniNumbers = NumberText::invariant();
  for (const BoundRow& row : params_.sweep().rows()) {
    // Rows without an input are left out here, and takeOver() relies on that when it dereferences
    // the input of a difference. Skipped rows enter none of the counts.
    if (!row.input || importSkips(*row.row, skipCalibration, !sameSerialNumber)) continue;
    // Text rows are looked up in a section of their own, the other kinds in the common one; the
    // row's label is the key in both.
    const char* section = row.row->kind == RowKind::Text ? kBigPar : kSrvPar;
    const std::optional<QByteArray> stored = file.value(section, row.row->label.toLatin1());
    if (!stored) {
      ++result.notInFile;
      continue;
    }
    const QString value = file.decode(*stored);
    // Two number formats go in: the invariant one for the file's text and the engine's for the
    // window. No entry means the value can't be used for this row.
    const std::optional<FileEntry> entry = fileEntry(row, value, iniNumbers, params_.numbers());
    // An empty text saved from an empty text is the same, though no import would take it.
    if (!entry && value.isEmpty() && row.label->text().isEmpty()) {
      ++result.unchanged;
    } else if (!entry) {
      result.unusable.append(row.row->label);
    } else if (entry->differs) {
      // The row is held by address, so a comparison may be used only while the engine's bound rows
      // stay in place.
      result.differences.push_back({&row, *entry});
    } else {
      ++result.unchanged;
    }
  }
  return result;
}

// Gives one table row per difference in the same order, without filtering or sorting, because
// takeOver() matches ticks to differences by index.
ReviewTable ConfigCompare::table(const ConfigComparison& comparison) const {
  ReviewTable table;
  table.title = QStringLiteral("Compare with File");
  table.columns = {QStringLiteral("Page"),       QStringLiteral("Setting"),    QStringLiteral("Unit"),
                   QStringLiteral("Controller"), QStringLiteral("File value"), QStringLiteral("Limits")};
  table.acceptText = QStringLiteral("Take over selected");
  table.notes.append(QStringLiteral("%1: %2 differ from the controller, %3 unchanged, %4 not in file.")
                         .arg(comparison.fileName, counted(static_cast<qsizetype>(comparison.differences.size()), "value", "values"))
                         .arg(comparison.unchanged)
                         .arg(comparison.notInFile));
  // otherController is set only when fileSerialNumber holds a value, which the dereference in this
  // note depends on.
  if (comparison.otherController) {
    table.notes.append(QStringLiteral("Warning: the file was saved from the controller with serial number %1; the "
                                      "connected controller has %2.")
                           .arg(*comparison.fileSerialNumber)
                           .arg(controls_.serialNumber.text()));
  }
  if (!comparison.unusable.isEmpty()) {
    table.notes.append(QStringLiteral("%1 not usable (empty, no number or no entry of the list): %2")
                           .arg(counted(comparison.unusable.size(), "value", "values"),
                                comparison.unusable.join(QStringLiteral(", "))));
  }
  table.notes.append(QStringLiteral("The ticked rows go into the \"New\" column; \"Write Config\" sends them."));
  for (const ConfigComparison::Difference& difference : comparison.differences) {
    const BindingRow& row = *difference.row->row;
    ReviewTableRow line;
    // The cells must follow the order of the columns set above: page, setting, unit, controller
    // value, file value, limits.
    line.cells = {EntryDescriptions::page(row), descriptions_.setting(row), EntryDescriptions::unit(row),
                  difference.row->label->text(), difference.entry.text, descriptions_.limits(row)};
    // The check runs on the file's value, not the controller's, so the marks tell what taking the
    // row over would bring in. Other kinds of row get no marks.
    if (row.kind == RowKind::Numeric) line.marks = numberMarks(checkNumber(params_, row, difference.entry.text));
    table.rows.push_back(line);
  }
  return table;
}

void ConfigCompare::takeOver(const ConfigComparison& comparison, const std::vector<bool>& ticks) {
  ImportSummary taken;
  // Stops at the shorter of the two lists, so a difference without a tick of its own counts as not
  // ticked.
  for (std::size_t i = 0; i < comparison.differences.size() && i < ticks.size(); ++i) {
    if (!ticks[i]) continue;
    const ConfigComparison::Difference& difference = comparison.differences[i];
    applyFileEntry(*difference.row, difference.entry);
    params_.entries().claim(*difference.row->input, EntrySource::File, comparison.fileName);
    taken.imported.push_back(difference.row);
    // Each row taken over came from the differences, so it belongs in both lists of the summary.
    taken.differing.push_back(difference.row);
  }
  // Runs even when nothing was ticked; the summary is then empty and the status line reports "0
  // values".
  ini_.marks().take(taken);
  controls_.status.setText(QStringLiteral("Compare with File: %1 of %2 taken over into the \"New\" column")
                               .arg(counted(static_cast<qsizetype>(taken.imported.size()), "value", "values"),
                                    comparison.fileName));
}

void ConfigCompare::CompareWithFile() {
  const std::optional<FileDialogRequest> request = fileDialogRequest(QStringLiteral("openFileDialog_Ini"));
  if (!request) return;
  const std::optional<QString> path = dialogs_.chooseFile(*request);
  // A cancelled dialog and an empty path both end here without a message or a change.
  if (!path || path->isEmpty()) return;
  // This one result feeds the messages, the table and the take-over, so the ticks refer to the
  // rows the user saw, and the file isn't read again after the dialog.
  const ConfigComparison comparison = compare(*path);
  if (!comparison.readError.isEmpty()) {
    dialogs_.showMessage({QStringLiteral("The file could not be compared; nothing was changed.\n%1\n%2")
                              .arg(*path, comparison.readError),
                          QStringLiteral("Compare with File"), MessageButtons::OK, MessageIcon::Error, {}});
    return;
  }
  // With nothing to tick, the result goes to the status line and no table is opened.
  if (comparison.differences.empty()) {
    QString text = QStringLiteral("Compare with File: %1 holds the controller's values (%2 unchanged, %3 not in file)")
                       .arg(comparison.fileName)
                       .arg(comparison.unchanged)
                       .arg(comparison.notInFile);
    if (comparison.otherController) {
      text += QStringLiteral("; warning: saved from serial number %1").arg(*comparison.fileSerialNumber);
    }
    controls_.status.setText(text);
    return;
  }
  // No value means the table was not accepted, and nothing is touched, not even the status line.
  // An accepted table without ticks does go through takeOver().
  if (const std::optional<std::vector<bool>> ticks = dialogs_.reviewTable(table(comparison))) {
    takeOver(comparison, *ticks);
  }
}

}  // namespace vkc
