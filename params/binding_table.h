#pragma once
// The binding table: which window control shows and takes which device parameter. It is
// the tool's map of the device: the window, the INI files, the settings dump, the monitor
// history and the remote interface all read it, and its row order is part of the file
// formats. The rows live in one data file (binding_table.json), compiled into the program.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vkc {

enum class RowKind {
  Numeric,    // shown by a label, entered in a text box
  Selection,  // shown by a label, chosen in a selection list
  Text,       // a display text, addressed by a ZrCom parameter ID
};

// Rows that belong to one particular controller: the calibration and hardware blocks and the
// device address are imported from INI files only under conditions (see the INI import) and
// written only to the controller they were imported for; the address is written last.
enum class RowBlock { None, Calibration, Hardware, DeviceAddress };

struct SelectionEntry {
  std::int32_t value;
  QString text;
};

struct SelectionList {
  QString name;
  // Entries are consecutive device values; the list's entry k (k >= 1) is entries[k - 1].
  std::vector<SelectionEntry> entries;
  // The entries depend on the connected hardware and are filled when a connection stands.
  bool filledAtRunTime = false;
};

struct BindingRow {
  int order = 0;  // position in the sweep, 1-based
  RowKind kind = RowKind::Numeric;
  std::uint8_t inst = 1;
  // Service parameter ID for numeric and selection rows, ZrCom parameter ID for text rows.
  std::uint32_t parId = 0;
  QString label;
  // The text box or selection list, empty for read-only rows; always the label's name with
  // "label_" replaced by "textBox_" or "comboBox_".
  QString input;
  double factor = 1.0;           // numeric rows: shown value = device value x factor
  std::int32_t nbDeci = -1;      // numeric rows: decimals shown, -1 general format
  std::int32_t offset = 0;       // selection rows: device value of the list's first entry
  int list = -1;                 // selection rows: index into BindingTable::lists()
  QString caption;               // shown beside the value, with the unit
  QStringList page;              // tab path of the page that holds the label, outermost first
  QString logName;               // monitor-log column name; empty: "_" + label
  QString initialText;           // the label's text before the first read
  RowBlock block = RowBlock::None;

  bool hasInput() const { return !input.isEmpty(); }
  QString monitorLogName() const { return logName.isEmpty() ? QStringLiteral("_") + label : logName; }
};

class BindingTable {
 public:
  // The table compiled into the program. A damaged built-in table is a build fault and aborts
  // with the loader's message.
  static const BindingTable& builtIn();

  // Reads a table file; on failure `error` says what is wrong and where.
  static std::optional<BindingTable> load(const QString& path, QString* error);
  static std::optional<BindingTable> parse(const QByteArray& json, QString* error);

  // In sweep order; the text rows come last (they are read after the bulk read).
  const std::vector<BindingRow>& rows() const { return rows_; }
  const std::vector<SelectionList>& lists() const { return lists_; }
  const SelectionList& listOf(const BindingRow& row) const { return lists_.at(static_cast<std::size_t>(row.list)); }

  // nullptr when no row has that label.
  const BindingRow* findByLabel(const QString& label) const;

 private:
  std::vector<BindingRow> rows_;
  std::vector<SelectionList> lists_;
};

// The caption of the built-in row with that label, empty when there is none: what the window
// writes beside each bound control.
QString builtInRowCaption(const QString& label);

}  // namespace vkc
