#pragma once
// The fixed names by which a remote client sets and reads values: each stands for one control
// of the window. The tables are data (remote_names.json, compiled in) and are compared in
// their order, exactly.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

#include "feature/request_flags.h"

namespace vkc {

enum class SettableKind { TextBox, ComboBox, Trigger };

struct SettableName {
  QString name;
  QString control;  // for a trigger: the request flag it raises
  SettableKind kind = SettableKind::TextBox;
  bool RequestFlags::*flag = nullptr;  // triggers only
};

struct ReadableName {
  QString name;
  QString label;
};

class RemoteNameTables {
 public:
  class Invalid : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // Throws Invalid naming what is wrong: unknown kinds or flags, empty or repeated names.
  static RemoteNameTables parse(const QByteArray& json);
  static const RemoteNameTables& builtIn();

  const SettableName* findSettable(const QString& name) const;
  const ReadableName* findReadable(const QString& name) const;

  // The names of each text box, selection list and display label a client may set or read,
  // by control name (triggers name request flags, not controls, and are left out).
  QHash<QString, QStringList> namesByControl() const;

  const std::vector<SettableName>& settable() const { return settable_; }
  const std::vector<ReadableName>& readable() const { return readable_; }

 private:
  std::vector<SettableName> settable_;
  std::vector<ReadableName> readable_;
};

}  // namespace vkc
