#pragma once
// Who every entry in the "New" column was made for. An entry (a text box's text, a list's
// chosen entry) remembers the serial number of the controller connected when it was made and
// where it came from (typed, a file, the hardware defaults, a tuning, a remote client); a
// sensor set-up also remembers the measurement converter it was loaded for. "Write Config"
// sends only the entries made for the connected controller (and converter); every entry still
// in its box after a write is marked and says why it was not sent. Entries made while no
// controller was connected belong to the next one that connects.

#include <QColor>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "params/converter_variant.h"
#include "params/sweep_row_handler.h"

namespace vkc {

class Control;
struct LinkState;

enum class EntrySource { Typed, File, Defaults, Tuning, Remote };

// The text a source shows in a status line or a review ("typed", "file 4711.ini", ...).
QString entrySourceText(EntrySource source, const QString& fileName);

struct EntryOwner {
  // None: made while no controller was connected; the next controller that connects takes it.
  std::optional<std::int32_t> serialNumber;
  EntrySource source = EntrySource::Typed;
  QString fileName;  // the file an imported entry came from
  // A sensor set-up's entries: the converter they were loaded for.
  std::optional<ConverterVariant> converter;
};

// Why the last "Write Config" did not send an entry that is still in its box.
enum class Unwritten {
  No,                // not through a write yet
  OtherController,   // made for another serial number
  OtherConverter,    // a sensor set-up for another measurement converter
  NotAcknowledged,   // sent without acknowledgement, or not sent because the write stopped
};

class EntryOwners : public QObject {
 public:
  // The background of an entry that the last write left in its box.
  static inline const QColor kUnwrittenMark{255, 224, 160};

  // Follows the inputs of `rows` (the caller keeps rows and controls alive).
  EntryOwners(const std::vector<BoundRow>& rows, const LinkState& link);

  struct Entry {
    const BoundRow* row = nullptr;
    EntryOwner owner;
    Unwritten unwritten = Unwritten::No;
    QString text;  // the entry as tracked: a text box's text, a list's entry number
  };
  // Every entry waiting in its box, in the order of the binding table.
  std::vector<Entry> entries() const;
  // The owner of the entry in `input`; nullptr when it holds none.
  const EntryOwner* ownerOf(const Control& input) const;
  Unwritten unwrittenOf(const Control& input) const;

  // The entry now in `input` was made by `source` for the connected controller (also when its
  // text did not change: loading the same value on another controller makes it that one's).
  void claim(const Control& input, EntrySource source, const QString& fileName = {},
             std::optional<ConverterVariant> converter = std::nullopt);

  // A service connection stands to the controller with `serialNumber` (none: it did not say);
  // entries without an owner become its.
  void controllerConnected(std::optional<std::int32_t> serialNumber);
  // The converter of the connected controller, as found when it connected.
  void converterDetected(ConverterVariant converter) { converter_ = converter; }
  // The serial number entries made now belong to: none while no service connection stands.
  std::optional<std::int32_t> connectedSerialNumber() const;

  // Why a write to the controller with `serialNumber` would leave `owner`'s entry out (No: it
  // would send it); what the review before a write marks.
  Unwritten reasonLeftOut(const EntryOwner& owner, std::optional<std::int32_t> serialNumber) const;

  // The next write sends only these entries (input and entry), as the user ticked them in the
  // review; every other entry, and one changed since, stays in its box unmarked. Cleared when
  // the write finishes, or by `endReview`.
  void sendOnly(QHash<const Control*, QString> reviewed) {
    reviewed_ = std::move(reviewed);
    reviewing_ = true;
  }
  void endReview() {
    reviewed_.clear();
    reviewing_ = false;
  }

  // "Write Config" for the controller that reported `serialNumber` just now: from here to
  // finishWrite the write leaves out what `withholds` names.
  void beginWrite(std::optional<std::int32_t> serialNumber);
  bool withholds(const Control& input) const;
  // After the write, failed or not: marks every entry still in its box and returns the notes
  // for the status line (nothing when every entry was sent). The entries in `told` stayed for a
  // reason the caller tells itself (no number), so the notes do not count them as unsent.
  QStringList finishWrite(const std::vector<const Control*>& told = {});

  // The background a text box shows while its entry is valid: the mark or the default.
  QColor restingColor(const Control& input) const;

 private:
  struct Tracked {
    QString entry;
    EntryOwner owner;
    Unwritten unwritten = Unwritten::No;
  };
  static QString entryOf(const Control& input);
  void follow(const Control& input);

  const LinkState& link_;
  std::vector<const BoundRow*> rows_;
  QSet<const Control*> followed_;
  QHash<const Control*, Tracked> tracked_;
  std::optional<std::int32_t> identity_;
  std::optional<ConverterVariant> converter_;
  // Whether the review kept the entry of `input` back from the write under way.
  bool keptBack(const Control& input, const QString& entry) const;

  QHash<const Control*, QString> reviewed_;
  bool reviewing_ = false;
  bool writing_ = false;
  std::optional<std::int32_t> writingFor_;
};

}  // namespace vkc
