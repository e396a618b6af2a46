#pragma once
// Commands of the remote interface by their exact name. Each feature registers the commands
// that drive it, so a command lives next to the feature it serves.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace vkc {

class RemoteCommands {
 public:
  // Takes the fields that followed the name and returns the sub-reply.
  using Handler = std::function<QString(const QStringList& fields)>;

  // A name registered twice is a programming error and aborts.
  void add(const QString& name, Handler handler);
  // nullptr for an unknown name; names are compared exactly.
  const Handler* find(const QString& name) const;

 private:
  QHash<QString, Handler> handlers_;
};

}  // namespace vkc
