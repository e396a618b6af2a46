#include "remote/remote_feature.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "controls/control.h"
#include "controls/debug_output.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "params/binding_table.h"
#include "remote/connection_commands.h"
#include "remote/device_commands.h"
#include "remote/parameter_commands.h"
#include "remote/remote_names.h"
#include "remote/message_commands.h"
#include "remote/remote_server.h"
#include "remote/setting_commands.h"
#include "remote/zrcom_commands.h"
#include "remote/unique_id.h"

namespace vkc {
namespace {

// The requests a line raised, which its reply waits for: each until its consumer cleared it,
// or until the gate dropped it with its connection.
RemoteReply::CycleWork workOf(const RequestFlags& flags, const RequestFlags& before, const RequestGate& gate,
                              std::vector<unsigned> dropsBefore) {
  struct Raised {
    RequestFlag flag;
    unsigned drops;
  };
  auto raised = std::make_shared<std::vector<Raised>>();
  const std::span<const GatedRequest> gated = RequestGate::requests();
  for (std::size_t i = 0; i < gated.size(); ++i) {
    const RequestFlag flag = gated[i].flag;
    if ((flags.*flag && !(before.*flag)) || gate.drops(flag) != dropsBefore[i]) raised->push_back({flag, dropsBefore[i]});
  }
  if (raised->empty()) return {};
  const RequestFlags* current = &flags;
  const RequestGate* gatePtr = &gate;
  return RemoteReply::CycleWork{
      [raised, current] {
        return std::any_of(raised->begin(), raised->end(), [current](const Raised& r) { return current->*r.flag; });
      },
      [raised, gatePtr] {
        return std::any_of(raised->begin(), raised->end(),
                           [gatePtr](const Raised& r) { return gatePtr->drops(r.flag) != r.drops; });
      },
  };
}

}  // namespace

RemoteFeature::RemoteFeature(FeatureContext& context) : context_(context) {
  Control* status = &context.control("label_status");
  DebugOutput* debug = &context.debug;
  const RemoteCommands* commands = &context.remoteCommands;
  const LinkState* link = &context.link;
  const RequestFlags* flags = &context.flags;
  const RequestGate* gate = &context.requestGate;
  Attendance* attendance = &context.attendance;
  server_ = std::make_unique<RemoteServer>(RemoteServer::Hooks{
      [commands, flags, gate](const QString& request, RemoteReply& reply) {
        const RequestFlags before = *flags;
        std::vector<unsigned> dropsBefore;
        for (const GatedRequest& gated : RequestGate::requests()) dropsBefore.push_back(gate->drops(gated.flag));
        ProcessMessage(request, *commands, reply);
        RemoteReply::CycleWork work = workOf(*flags, before, *gate, std::move(dropsBefore));
        // Also a request raised and dropped again within the line (a later command of it broke
        // the link) is answered as dropped.
        if (*flags == before && !work.pending) return;
        reply.answerAfterCycle(std::move(work));
      },
      [link] { return connectionWord(*link); },
      [debug](const QString& line) { debug->DebugMsg(line); },
      [status](const QString& text) { status->setText(text); },
      [attendance, connection = &context.remoteCommands](bool connected) {
        attendance->remoteClientConnected = connected;
        connection->beginConnection();
      },
      [commands](const QString& request) { return lineAnswersFromTool(request, *commands); },
  });
  // A client asking what the tool holds gets its answer within milliseconds, also while the
  // cycle waits for a slow controller; everything else waits for the cycle as before.
  context.requests.setWhileWaiting([this] { server_->serveWhileWaiting(); });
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
  addMessageCommands(context);
}

// Defined here because the header only declares RemoteServer, and deleting it through the
// unique_ptr needs the complete type.
RemoteFeature::~RemoteFeature() = default;

void RemoteFeature::run() {
  const StartupOptions& startup = context_.startup;
  if (!startup.SeSoTCP_Enabled) return;
  // The switches are read when the window loads, after the features attached.
  if (!endpointSet_) {
    // Has to come before the server's first step, which already listens on this address. It
    // happens once, so later changes to the address or port options have no effect.
    server_->setEndpoint(QHostAddress(startup.SeSoTCP_ListenAddress), static_cast<quint16>(startup.SeSoTCP_Port));
    server_->answerBetweenCycles(context_.activity);
    endpointSet_ = true;
  }
  server_->SeSoTCP_Run();
}

}  // namespace vkc
