#pragma once
// A request belongs to the connection it was raised on. The gate knows which connection each
// request flag needs: it raises a flag only while such a connection stands, keeps the buttons
// that raise it disabled otherwise, and drops a flag still raised when its connection is lost,
// with one line on the status line and in the debug output. So nothing asked of one controller
// is carried out on the next one, nor on the same one after a reconnection.

#include <QString>

#include <functional>
#include <span>
#include <vector>

#include "feature/request_flags.h"

namespace vkc {

class Control;
class ControlModel;
class DebugOutput;
struct LinkState;

enum class RequestNeed {
  AnyConnection,      // the full or the update-only connection
  ServiceConnection,  // the full service connection
  ServiceBlock,       // the full connection with service communication on: the service block serves it
};

using RequestFlag = bool RequestFlags::*;

struct GatedRequest {
  RequestFlag flag;
  RequestNeed need;
  const char* action;  // as the user knows it, for the line that reports a drop
};

class RequestGate {
 public:
  RequestGate(const LinkState& link, RequestFlags& flags, ControlModel& controls, DebugOutput& debug);

  // Every flag the gate keeps to its connection. The firmware update and the address broadcast
  // are not among them: the update ends itself when its link breaks, and the broadcast is sent
  // while no connection stands.
  static std::span<const GatedRequest> requests();
  // The entry of `flag`; nullptr for a flag the gate does not keep.
  static const GatedRequest* find(RequestFlag flag);

  bool canServe(RequestNeed need) const;
  // Raises `flag` when a connection that can serve it stands; otherwise raises nothing and
  // returns false. A flag the gate does not keep is raised as it is.
  bool raise(RequestFlag flag);

  // `button` raises a request of `need`: it is disabled while no connection can serve it.
  void gateButton(Control& button, RequestNeed need);
  // Called when a connection that stood is gone (a link reselected, a failed request).
  void addLossHandler(std::function<void()> handler);

  // Follows the connection: drops the flags whose connection is gone, tells the loss handlers
  // and sets the gated buttons. Runs before and after the cycle's connection step and whenever
  // a request fails.
  void update();

  // How often `flag` was dropped so far: whoever waits for a request learns that it was not
  // carried out.
  unsigned drops(RequestFlag flag) const;

 private:
  void drop(std::size_t index, const QString& why);

  const LinkState& link_;
  RequestFlags& flags_;
  ControlModel& controls_;
  DebugOutput& debug_;
  struct GatedButton {
    Control* button;
    RequestNeed need;
  };
  std::vector<GatedButton> buttons_;
  std::vector<std::function<void()>> lossHandlers_;
  std::vector<unsigned> drops_;
  bool connectionStood_ = false;
};

}  // namespace vkc
