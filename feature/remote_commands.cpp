#include "feature/remote_commands.h"

#include <QtGlobal>

namespace vkc {

void RemoteCommands::add(const QString& name, Handler handler) {
  if (handlers_.contains(name)) qFatal("Remote command registered twice: %s", qPrintable(name));
  handlers_.insert(name, std::move(handler));
}

const RemoteCommands::Handler* RemoteCommands::find(const QString& name) const {
  const auto it = handlers_.constFind(name);
  return it == handlers_.constEnd() ? nullptr : &it.value();
}

}  // namespace vkc
