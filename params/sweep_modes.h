#pragma once
// The sweep modes that talk to the controller or check entries: reading values (all, or the
// live ones every cycle), writing entries, validating entries and reading limits.

#include <QByteArray>
#include <QString>

#include <optional>

#include "params/sweep_row_handler.h"
#include "params/write_report.h"

namespace vkc {

class BulkParRegistry;
class EntryOwners;
class NumberText;
class ParLimitsStore;
class ParameterAccess;
struct LinkState;

// A display text holds at most this many characters; the controller stores 232 bytes
// including the terminating zero.
inline constexpr int kMaxDisplayTextLength = 231;

// What a write shows in the box of a parameter whose type is not known.
inline const QString kTypeErrorText = QStringLiteral("Typ Err");

// ReadAll registers every numeric and selection row for the bulk read and reads the display
// texts; CyclicRead registers only the read-only numeric rows.
class ReadRowsHandler : public SweepRowHandler {
 public:
  ReadRowsHandler(BulkParRegistry& bulk, ParameterAccess& access, bool liveValuesOnly)
      : bulk_(bulk), access_(access), liveValuesOnly_(liveValuesOnly) {}

  bool numeric(const BoundRow& row) override;
  bool selection(const BoundRow& row) override;
  void text(const BoundRow& row) override;

 private:
  BulkParRegistry& bulk_;
  ParameterAccess& access_;
  bool liveValuesOnly_;
};

// Sends every entered value, limited to the parameter's limits, and shows what was sent; an
// entry is emptied only once the controller acknowledged it. The sweep leaves out the device
// address, which the caller writes after everything else (once it changes, the controller no
// longer answers at the old one), and every entry made for another controller.
class WriteRowsHandler : public SweepRowHandler {
 public:
  // Every entry the write comes to is told in `report` (the caller keeps it, and clears it
  // before each write).
  WriteRowsHandler(ParameterAccess& access, const ParLimitsStore& limits, const LinkState& link,
                   const NumberText& numbers, const EntryOwners& owners, WriteReport& report)
      : access_(access), limits_(limits), link_(link), numbers_(numbers), owners_(owners), report_(report) {}

  bool numeric(const BoundRow& row) override;
  bool selection(const BoundRow& row) override;
  void text(const BoundRow& row) override;
  bool skips(const BindingRow& row) const override;

 private:
  ParameterAccess& access_;
  const ParLimitsStore& limits_;
  const LinkState& link_;
  const NumberText& numbers_;
  const EntryOwners& owners_;
  WriteReport& report_;

  // The entry about to be sent from `input`, with who made it and the value shown before.
  WrittenEntry startEntry(const BoundRow& row, const Control& input, const QString& before) const;
  // Tells the report how the set of `entry` ended (`failed`: PAR_Set's failure).
  void finishEntry(WrittenEntry entry, bool failed);
};

// Colours every text box pink while its entry could not be sent as it stands; a valid one
// keeps the mark of an entry the last write left in its box.
class ValidateRowsHandler : public SweepRowHandler {
 public:
  ValidateRowsHandler(const ParLimitsStore& limits, const NumberText& numbers, const EntryOwners& owners)
      : limits_(limits), numbers_(numbers), owners_(owners) {}

  bool numeric(const BoundRow& row) override;
  void text(const BoundRow& row) override;

 private:
  const ParLimitsStore& limits_;
  const NumberText& numbers_;
  const EntryOwners& owners_;
};

// Reads the type and limits of every numeric row into the limits store.
class ReadLimitsRowsHandler : public SweepRowHandler {
 public:
  ReadLimitsRowsHandler(ParameterAccess& access, ParLimitsStore& limits, const LinkState& link)
      : access_(access), limits_(limits), link_(link) {}

  bool numeric(const BoundRow& row) override;

 private:
  ParameterAccess& access_;
  ParLimitsStore& limits_;
  const LinkState& link_;
};

// The bytes of a display text as the controller stores them (one byte per character), or
// nothing when a character lies above code 255 or the text is too long.
std::optional<QByteArray> displayTextBytes(const QString& text);

}  // namespace vkc
