/*
 * Collects what became of the entries of a write and sums it up in one line of text. Sent entries
 * are kept apart from entries that were no number, as those never reached the controller. The
 * summary sorts the sent ones by result and names a few rows of each group that did not go as
 * typed. The report holds pointers to rows and inputs, so these must exist for as long as it uses
 * them.
 */
#include "params/write_report.h"

#include <QRegularExpression>
#include <QStringList>

#include "params/binding_table.h"

namespace vkc {
namespace {

// The names of the first few rows: a summary names what went differently, not a whole page.
constexpr qsizetype kNamedRows = 3;

QString namedList(const QStringList& names) {
  // Five names give the first three and then "2 more"; three or fewer are all shown.
  QStringList shown = names.mid(0, kNamedRows);
  if (names.size() > kNamedRows) shown << QStringLiteral("%1 more").arg(names.size() - kNamedRows);
  return shown.join(QStringLiteral(", "));
}

QString countWithNames(qsizetype count, const char* what, const QStringList& names) {
  // The names go in last, together with the wording, so a percent sign in a row's name is not
  // taken for a placeholder.
  return QStringLiteral("%1 %2 (%3)").arg(count).arg(QLatin1String(what), namedList(names));
}

}  // namespace

QString writeResultText(WriteResult result, std::optional<std::uint8_t> error) {
  switch (result) {
    case WriteResult::Written: return QStringLiteral("written");
    case WriteResult::Limited: return QStringLiteral("limited");
    case WriteResult::Refused:
      // The error number is optional here, so the text also works for a refusal without one.
      return error ? QStringLiteral("refused with error %1").arg(*error) : QStringLiteral("refused");
    case WriteResult::NotAcknowledged: return QStringLiteral("not acknowledged");
  }
  return {};
}

QString rowDisplayName(const BindingRow& row) {
  // Removes a bracketed unit at the end together with any asterisks behind it: "Temp [°C]*"
  // becomes "Temp". Brackets in the middle of a caption stay. Being static, the pattern is built
  // only once.
  static const QRegularExpression unit(QStringLiteral("\\s*\\[[^\\]]*\\]\\**\\s*$"));
  QString name = row.caption;
  name.remove(unit);
  if (name.isEmpty()) name = row.label;
  // Rows of one channel carry no channel in their caption; the group around them does. The
  // service parameter ID's second byte counts the instances: one means no channel at all.
  const bool perChannel = row.kind != RowKind::Text && ((row.parId >> 16) & 0xFFu) > 1;
  // A caption that already begins with "CH" is not given a second prefix.
  if (perChannel && !name.startsWith(QStringLiteral("CH"))) name = QStringLiteral("CH%1 %2").arg(row.inst).arg(name);
  return name;
}

void WriteReport::clear() {
  // All three lists are emptied together, so the inputs never outlast the rows they were added
  // with.
  written_.clear();
  notANumber_.clear();
  notANumberInputs_.clear();
}

void WriteReport::addNotANumber(const BindingRow& row, const Control& input) {
  // Row and input are added as a pair, so the same position in both lists belongs to the same
  // entry.
  notANumber_.push_back(&row);
  notANumberInputs_.push_back(&input);
}

QString WriteReport::counts() const {
  qsizetype written = 0;
  QStringList limited, refused, unacknowledged, notANumber;
  for (const WrittenEntry& entry : written_) {
    const QString name = rowDisplayName(*entry.row);
    switch (entry.result) {
      // Only entries sent as typed are counted here; a limited one was sent too, but is listed
      // with its typed and its sent value.
      case WriteResult::Written: ++written; break;
      case WriteResult::Limited:
        limited << QStringLiteral("%1 %2 \u2192 %3").arg(name, entry.typed, entry.limitedTo);
        break;
      case WriteResult::Refused:
        refused << (entry.error ? QStringLiteral("%1: error %2").arg(name).arg(*entry.error) : name);
        break;
      case WriteResult::NotAcknowledged: unacknowledged << name; break;
    }
  }
  for (const BindingRow* row : notANumber_) notANumber << rowDisplayName(*row);

  QStringList parts;
  // "nothing written" appears only when there is nothing else to tell. If one entry was refused
  // and none written, the line holds just the refusal.
  if (written > 0 || (limited.isEmpty() && refused.isEmpty() && unacknowledged.isEmpty() && notANumber.isEmpty()))
    parts << (written > 0 ? QStringLiteral("%1 written").arg(written) : QStringLiteral("nothing written"));
  if (!limited.isEmpty()) parts << countWithNames(limited.size(), "limited", limited);
  if (!refused.isEmpty()) parts << countWithNames(refused.size(), "refused", refused);
  if (!unacknowledged.isEmpty()) parts << countWithNames(unacknowledged.size(), "not acknowledged", unacknowledged);
  if (!notANumber.isEmpty()) parts << countWithNames(notANumber.size(), "not a number", notANumber);
  return parts.join(QStringLiteral(", "));
}

}  // namespace vkc
