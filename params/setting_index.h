#pragma once
// Finding a setting among the few hundred on the window's pages: by its caption, its group,
// its configuration key (the display label's name, as the INI files use it), its parameter
// number or the name a remote client uses for it. The index only knows the binding table and
// the names it is given; opening the page is the window's job.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

#include "params/binding_table.h"

namespace vkc {

// What the binding table does not hold: the group each display label stands in (from the
// window's layout) and the remote names of each control (from the remote name tables).
struct SettingNames {
  QHash<QString, QString> groupOf;         // label name -> group caption
  QHash<QString, QStringList> remoteNames;  // control name -> names a remote client uses

  // The remote names of a row's display label and input, each once.
  QStringList remoteNamesOf(const BindingRow& row) const;
};

// The caption without its unit, and the unit alone: "Target Object Temp [°C]" holds "°C".
struct CaptionParts {
  QString text;
  QString unit;
};
CaptionParts splitCaption(const QString& caption);

// "0x00020004", the way the tool shows service parameter IDs.
QString parameterIdText(std::uint32_t parId);

class SettingIndex {
 public:
  static constexpr std::size_t kMostHits = 50;

  // `table` must outlive the index.
  SettingIndex(const BindingTable& table, SettingNames names);

  // The rows that match every word of `query` (case-insensitive) in any of their texts, best
  // first: an exact key, remote name or parameter number; then captions that start with the
  // query; then captions that hold it; then the rest, each in table order. Empty for a blank
  // query.
  std::vector<const BindingRow*> find(const QString& query, std::size_t limit = kMostHits) const;

  // "Advanced → GPIO → GPIO General".
  static QString pagePath(const BindingRow& row);
  // One line for the list of hits: caption, where it is, and its key.
  QString hitText(const BindingRow& row) const;

  const SettingNames& names() const { return names_; }
  const BindingTable& table() const { return table_; }

 private:
  struct Entry {
    const BindingRow* row;
    QStringList exact;     // texts a query may name whole: keys, remote names, parameter number
    QString caption;       // lower case
    QStringList haystack;  // every text a word may be found in, lower case
  };
  int rank(const Entry& entry, const QString& query, const QStringList& words) const;

  const BindingTable& table_;
  SettingNames names_;
  std::vector<Entry> entries_;
};

}  // namespace vkc
