#include "params/entry_owners.h"

#include <algorithm>

#include "controls/colors.h"
#include "controls/control.h"
#include "link/link_state.h"
#include "params/sweep_modes.h"

namespace vkc {
namespace {

QString serialText(const std::optional<std::int32_t>& serial) {
  return serial ? QString::number(*serial) : QStringLiteral("unknown");
}

QString counted(qsizetype count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

}  // namespace

QString entrySourceText(EntrySource source, const QString& fileName) {
  switch (source) {
    case EntrySource::Typed: return QStringLiteral("typed");
    case EntrySource::File: return QStringLiteral("file %1").arg(fileName);
    case EntrySource::Defaults: return QStringLiteral("hardware depending default settings");
    case EntrySource::Tuning: return QStringLiteral("auto tuning");
    case EntrySource::Remote: return QStringLiteral("remote");
  }
  return {};
}

EntryOwners::EntryOwners(const std::vector<BoundRow>& rows, const LinkState& link) : link_(link) {
  for (const BoundRow& row : rows) {
    if (!row.input) continue;
    rows_.push_back(&row);
    Control* input = row.input;
    followed_.insert(input);
    QObject::connect(input, &Control::changed, this, [this, input] { follow(*input); });
  }
}

QString EntryOwners::entryOf(const Control& input) {
  if (input.kind() == ControlKind::ComboBox) {
    // Entry 0 is the empty entry that means "no change".
    return input.selectedIndex() > 0 ? QString::number(input.selectedIndex()) : QString();
  }
  // What the write puts in a box whose parameter has no known type is its message, no entry.
  if (input.text() == kTypeErrorText) return {};
  return input.text();
}

void EntryOwners::follow(const Control& input) {
  const QString entry = entryOf(input);
  const auto found = tracked_.find(&input);
  const bool wasMarked = found != tracked_.end() && found->unwritten != Unwritten::No;
  if (entry.isEmpty()) {
    if (found == tracked_.end()) return;
    tracked_.erase(found);
  } else {
    if (found != tracked_.end() && found->entry == entry) return;
    EntryOwner typed;
    typed.serialNumber = connectedSerialNumber();
    tracked_.insert(&input, Tracked{entry, typed, Unwritten::No});
  }
  // A new entry has not been through a write yet; the validation colours text boxes again.
  if (wasMarked) const_cast<Control&>(input).setBackColor(colors::kDefault);
}

void EntryOwners::claim(const Control& input, EntrySource source, const QString& fileName,
                        std::optional<ConverterVariant> converter) {
  const QString entry = entryOf(input);
  if (entry.isEmpty() || !followed_.contains(&input)) return;
  const auto found = tracked_.find(&input);
  const bool wasMarked = found != tracked_.end() && found->unwritten != Unwritten::No;
  tracked_.insert(&input, Tracked{entry, EntryOwner{connectedSerialNumber(), source, fileName, converter}, Unwritten::No});
  if (wasMarked) const_cast<Control&>(input).setBackColor(colors::kDefault);
}

std::vector<EntryOwners::Entry> EntryOwners::entries() const {
  std::vector<Entry> result;
  for (const BoundRow* row : rows_) {
    const auto found = tracked_.constFind(row->input);
    if (found != tracked_.constEnd()) result.push_back({row, found->owner, found->unwritten, found->entry});
  }
  return result;
}

const EntryOwner* EntryOwners::ownerOf(const Control& input) const {
  const auto found = tracked_.constFind(&input);
  return found == tracked_.constEnd() ? nullptr : &found->owner;
}

Unwritten EntryOwners::unwrittenOf(const Control& input) const {
  const auto found = tracked_.constFind(&input);
  return found == tracked_.constEnd() ? Unwritten::No : found->unwritten;
}

void EntryOwners::controllerConnected(std::optional<std::int32_t> serialNumber) {
  identity_ = serialNumber;
  if (!serialNumber) return;
  for (Tracked& tracked : tracked_) {
    if (!tracked.owner.serialNumber) tracked.owner.serialNumber = serialNumber;
  }
}

std::optional<std::int32_t> EntryOwners::connectedSerialNumber() const {
  return link_.gbServiceComOK ? identity_ : std::nullopt;
}

void EntryOwners::beginWrite(std::optional<std::int32_t> serialNumber) {
  writing_ = true;
  writingFor_ = serialNumber;
}

Unwritten EntryOwners::reasonLeftOut(const EntryOwner& owner, std::optional<std::int32_t> serialNumber) const {
  if (owner.converter && owner.converter != converter_) return Unwritten::OtherConverter;
  if (owner.serialNumber != serialNumber) return Unwritten::OtherController;
  return Unwritten::No;
}

bool EntryOwners::keptBack(const Control& input, const QString& entry) const {
  if (!reviewing_) return false;
  const auto found = reviewed_.constFind(&input);
  return found == reviewed_.constEnd() || *found != entry;
}

bool EntryOwners::withholds(const Control& input) const {
  if (!writing_) return false;
  const auto found = tracked_.constFind(&input);
  if (found == tracked_.constEnd()) return false;
  return keptBack(input, found->entry) || reasonLeftOut(found->owner, writingFor_) != Unwritten::No;
}

QStringList EntryOwners::finishWrite(const std::vector<const Control*>& told) {
  writing_ = false;
  QStringList otherSerials;
  qsizetype otherController = 0;
  std::optional<ConverterVariant> otherConverter;
  qsizetype otherConverterCount = 0;
  qsizetype notAcknowledged = 0;
  qsizetype heldBack = 0;
  for (const BoundRow* row : rows_) {
    const auto found = tracked_.find(row->input);
    if (found == tracked_.end()) continue;
    // The user kept it back on purpose: it waits in its box, no mark says it failed.
    if (keptBack(*row->input, found->entry)) {
      ++heldBack;
      continue;
    }
    Unwritten reason = reasonLeftOut(found->owner, writingFor_);
    if (reason == Unwritten::No) reason = Unwritten::NotAcknowledged;
    found->unwritten = reason;
    switch (reason) {
      case Unwritten::OtherController: {
        ++otherController;
        const QString serial = serialText(found->owner.serialNumber);
        if (!otherSerials.contains(serial)) otherSerials.append(serial);
        break;
      }
      case Unwritten::OtherConverter:
        ++otherConverterCount;
        otherConverter = found->owner.converter;
        break;
      default:
        if (std::find(told.begin(), told.end(), row->input) == told.end()) ++notAcknowledged;
        break;
    }
    row->input->setBackColor(kUnwrittenMark);
  }

  endReview();
  QStringList notes;
  if (heldBack > 0) {
    notes.append(QStringLiteral("%1 kept back in the review, still in %2")
                     .arg(counted(heldBack, "entry", "entries"), QLatin1String(heldBack == 1 ? "its box" : "their boxes")));
  }
  if (otherController > 0) {
    notes.append(QStringLiteral("%1 left out: made for serial number %2, the connected controller has %3")
                     .arg(counted(otherController, "entry", "entries"), otherSerials.join(QStringLiteral(", ")),
                          serialText(writingFor_)));
  }
  if (otherConverterCount > 0) {
    notes.append(QStringLiteral("%1 of the sensor set-up left out: loaded for %2, the connected controller has %3")
                     .arg(counted(otherConverterCount, "entry", "entries"), converterVariantText(*otherConverter),
                          converter_ ? converterVariantText(*converter_) : QStringLiteral("an unknown converter")));
  }
  if (notAcknowledged > 0) {
    notes.append(QStringLiteral("%1 not written, kept for the next \"Write Config\"")
                     .arg(counted(notAcknowledged, "entry", "entries")));
  }
  return notes;
}

QColor EntryOwners::restingColor(const Control& input) const {
  return unwrittenOf(input) == Unwritten::No ? colors::kDefault : kUnwrittenMark;
}

}  // namespace vkc
