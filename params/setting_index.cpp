/*
 * Builds a searchable copy of the binding table's texts and ranks its rows against a typed query.
 * The constructor case-folds the texts of every row once; find folds the query the same way, ranks
 * each entry and returns the best rows. Entries and results point at the table's own rows, so
 * those must stay in place while either is in use. The caption and parameter number helpers also
 * serve the tooltips.
 */
#include "params/setting_index.h"

#include <algorithm>
#include <optional>

namespace vkc {

namespace {

constexpr int kNoMatch = -1;

QString lower(const QString& text) { return text.toCaseFolded(); }

}  // namespace

// The names of the display label come first; a name that the input shares with it is not repeated.
QStringList SettingNames::remoteNamesOf(const BindingRow& row) const {
  QStringList names = remoteNames.value(row.label);
  if (row.hasInput())
    for (const QString& name : remoteNames.value(row.input))
      if (!names.contains(name)) names << name;
  return names;
}

CaptionParts splitCaption(const QString& caption) {
  // The last bracket pair counts, so "Gain [A] [%]" splits into "Gain [A]" and "%". A caption
  // without a closed pair is all text, and anything behind the closing bracket is dropped.
  const qsizetype open = caption.lastIndexOf(QLatin1Char('['));
  const qsizetype close = caption.lastIndexOf(QLatin1Char(']'));
  if (open < 0 || close < open) return {caption.trimmed(), {}};
  QString unit = caption.mid(open + 1, close - open - 1).trimmed();
  // "[..]" marks a value without a unit.
  if (unit == QLatin1String("..")) unit.clear();
  return {caption.left(open).trimmed(), unit};
}

QString parameterIdText(std::uint32_t parId) {
  return QStringLiteral("0x") + QString::number(parId, 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

SettingIndex::SettingIndex(const BindingTable& table, SettingNames names)
    : table_(table), names_(std::move(names)) {
  for (const BindingRow& row : table.rows()) {
    Entry entry{&row, {}, lower(splitCaption(row.caption).text), {}};
    // Text rows are numbered in decimal, the others in the padded hexadecimal form, just as the
    // tooltip shows them.
    const QString id = row.kind == RowKind::Text ? QString::number(row.parId) : parameterIdText(row.parId);
    entry.exact << lower(row.label) << lower(id);
    if (row.hasInput()) entry.exact << lower(row.input);
    for (const QString& name : names_.remoteNamesOf(row)) entry.exact << lower(name);
    // The copy is taken once the exact texts are complete, so a word can also match part of a key,
    // number or remote name.
    entry.haystack = entry.exact;
    entry.haystack << lower(row.caption) << lower(names_.groupOf.value(row.label)) << lower(pagePath(row));
    entries_.push_back(std::move(entry));
  }
}

int SettingIndex::rank(const Entry& entry, const QString& query, const QStringList& words) const {
  // Each word may be found in a different text of the row, but one word found nowhere rules the
  // row out.
  for (const QString& word : words) {
    const bool found = std::any_of(entry.haystack.begin(), entry.haystack.end(),
                                   [&word](const QString& text) { return text.contains(word); });
    if (!found) return kNoMatch;
  }
  if (entry.exact.contains(query)) return 0;
  if (entry.caption.startsWith(query)) return 1;
  if (entry.caption.contains(query)) return 2;
  return 3;
}

std::vector<const BindingRow*> SettingIndex::find(const QString& query, std::size_t limit) const {
  const QString folded = lower(query.simplified());
  if (folded.isEmpty()) return {};
  const QStringList words = folded.split(QLatin1Char(' '));
  std::vector<std::pair<int, const BindingRow*>> hits;
  for (const Entry& entry : entries_) {
    int best = rank(entry, folded, words);
    // A parameter number may be typed without its "0x".
    if (best == kNoMatch && !folded.startsWith(QLatin1String("0x"))) {
      const QString withPrefix = QStringLiteral("0x") + folded;
      if (entry.exact.contains(withPrefix)) best = 0;
    }
    if (best != kNoMatch) hits.emplace_back(best, entry.row);
  }
  // Only the rank is compared; the stable sort is what keeps rows of equal rank in table order.
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const BindingRow*> rows;
  for (const auto& hit : hits) {
    // The limit is applied after sorting, so it cuts off the weakest hits and not the last rows of
    // the table.
    if (rows.size() >= limit) break;
    rows.push_back(hit.second);
  }
  return rows;
}

QString SettingIndex::pagePath(const BindingRow& row) { return row.page.join(QStringLiteral(" → ")); }

QString SettingIndex::hitText(const BindingRow& row) const {
  QString where = pagePath(row);
  const QString group = names_.groupOf.value(row.label);
  if (!group.isEmpty()) where += QStringLiteral(" → ") + group;
  // All three texts go in with one call, so a percent sign in a caption is not taken for a
  // placeholder.
  return QStringLiteral("%1  (%2; %3)").arg(row.caption.trimmed(), where, row.label);
}

}  // namespace vkc
