#pragma once
// What one "Write Config" did with each entry it came to: sent as typed, sent as the nearest
// limit, refused by the controller, sent without acknowledgement, or not sent because it is no
// number. The write fills it as it goes; the status line, the event list and the journal of
// writes are made from it afterwards, so all three tell the same story.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "params/entry_owners.h"

namespace vkc {

struct BindingRow;
class Control;

enum class WriteResult { Written, Limited, Refused, NotAcknowledged };

// The journal's word for a result: "written", "limited", "refused with error 12", "not acknowledged".
QString writeResultText(WriteResult result, std::optional<std::uint8_t> error);

// The row as a person knows it: its caption without the unit, with the channel where the row
// has one ("CH2 Target Object Temperature").
QString rowDisplayName(const BindingRow& row);

struct WrittenEntry {
  const BindingRow* row = nullptr;
  // Who made the entry; none when nobody claimed it (typed before any tracking).
  std::optional<EntryOwner> owner;
  QString typed;   // the entry as it stood in its box (the list entry for a selection)
  QString before;  // the value shown before the write, "." decimals
  QString after;   // the value sent, "." decimals
  QString limitedTo;  // a limited entry: the value sent as the window shows it
  WriteResult result = WriteResult::Written;
  std::optional<std::uint8_t> error;  // a refused entry: the controller's error number
};

class WriteReport {
 public:
  void clear();
  void add(WrittenEntry entry) { written_.push_back(std::move(entry)); }
  // An entry that is no number: not sent, it stays in its box.
  void addNotANumber(const BindingRow& row, const Control& input);

  const std::vector<WrittenEntry>& entries() const { return written_; }
  const std::vector<const Control*>& notANumberInputs() const { return notANumberInputs_; }

  // "12 written, 1 limited (CH2 Target Object Temperature 500 → 400), 1 not a number (CH1 Kp)";
  // "nothing written" when the write came to no entry.
  QString counts() const;

 private:
  std::vector<WrittenEntry> written_;
  std::vector<const BindingRow*> notANumber_;
  std::vector<const Control*> notANumberInputs_;
};

// Told of every "Write Config" that reached a controller.
class WriteObserver {
 public:
  virtual ~WriteObserver() = default;
  // Keeps what the write to the controller with `serialNumber` did; the reason when that failed.
  // It never stops or changes the write.
  virtual std::optional<QString> keep(std::int32_t serialNumber, const WriteReport& report) = 0;
  // The write's summary, as the status line shows it.
  virtual void summarised(const QString& summary) = 0;
};

}  // namespace vkc
