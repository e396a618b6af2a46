#include "remote/remote_feature.h"

#include "controls/control.h"
#include "controls/debug_output.h"
#include "link/link_state.h"
#include "params/binding_table.h"
#include "remote/connection_commands.h"
#include "remote/device_commands.h"
#include "remote/parameter_commands.h"
#include "remote/remote_names.h"
#include "remote/remote_server.h"
#include "remote/setting_commands.h"
#include "remote/zrcom_commands.h"
#include "remote/unique_id.h"

namespace vkc {

RemoteFeature::RemoteFeature(FeatureContext& context) : context_(context) {
  Control* status = &context.control("label_status");
  DebugOutput* debug = &context.debug;
  const RemoteCommands* commands = &context.remoteCommands;
  const LinkState* link = &context.link;
  const RequestFlags* flags = &context.flags;
  Attendance* attendance = &context.attendance;
  server_ = std::make_unique<RemoteServer>(RemoteServer::Hooks{
      [commands, flags](const QString& request, RemoteReply& reply) {
        const RequestFlags before = *flags;
        ProcessMessage(request, *commands, reply);
        if (!(*flags == before)) reply.answerAfterCycle();
      },
      [link] { return connectionWord(*link); },
      [debug](const QString& line) { debug->DebugMsg(line); },
      [status](const QString& text) { status->setText(text); },
      [attendance, numbers = &context.remoteCommands](bool connected) {
        attendance->remoteClientConnected = connected;
        // The number format is the connection's: the next client starts with the locale's.
        numbers->setNumberFormat(RemoteNumberFormat::Locale);
      },
  });
  context.cycle.add(CycleSlot::SeSoTCP_Run, [this] { run(); });

  Control* uniqueId = &context.control("label_UniqueId");
  RequestLayer* requests = &context.requests;
  context.afterConnect.add(AfterConnectStep::UniqueId,
                           [requests, uniqueId, debug] { UpdateUniqueId(*requests, *uniqueId, *debug); });

  addConnectionCommands(context);
  addParameterCommands(context, RemoteNameTables::builtIn());
  addSettingCommands(context, BindingTable::builtIn());
  addDeviceCommands(context);
  addZrComCommands(context);
}

RemoteFeature::~RemoteFeature() = default;

void RemoteFeature::run() {
  const StartupOptions& startup = context_.startup;
  if (!startup.SeSoTCP_Enabled) return;
  // The switches are read when the window loads, after the features attached.
  if (!endpointSet_) {
    server_->setEndpoint(QHostAddress(startup.SeSoTCP_ListenAddress), static_cast<quint16>(startup.SeSoTCP_Port));
    server_->answerBetweenCycles(context_.activity);
    endpointSet_ = true;
  }
  server_->SeSoTCP_Run();
}

}  // namespace vkc
