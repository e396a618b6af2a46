/*
 * Scripts a controller that turns request frames into replies, and assembles the links, request
 * layer and manager around one shared `LinkState`. Tests advance the manager step by step, with no
 * timer involved.
 */
#include "tests/connection/link_fixture.h"

#include "link/frame_codec.h"

namespace vkc::testing {

std::string ScriptedController::answer(const std::string& frameBytes) {
  if (frameBytes.size() < 12) return {};
  SentFrame frame{frameBytes};
  // Logged before the filters below, so frames for other addresses or sent while silent are
  // included.
  payloads.push_back(frame.payload());
  const std::string payload = frame.payload();
  // "CS" plus eight characters, as in CS000F4240, where 000F4240 is hex for 1000000.
  if (payload.rfind("CS", 0) == 0 && payload.size() == 10) {
    speedChanges.push_back(HexToUl(payload.data() + 2));
    return {};  // a broadcast is never answered
  }
  if (silent || frame.address() != address) return {};
  char digits[8];
  if (payload == "?IF") return replyFrame(address, frame.sequence(), identification);
  if (payload == "?VI") {
    // Each value takes four digits: 512 and 34 give "02000022".
    AddUiHex(digits, version);
    AddUiHex(digits + 4, build);
    return replyFrame(address, frame.sequence(), std::string(digits, 8));
  }
  if (payload == "?BI") {
    AddUiHex(digits, branch);
    return replyFrame(address, frame.sequence(), std::string(digits, 4));
  }
  return replyFrame(address, frame.sequence(), "+01");
}

// Members initialise in header order, so `pauses` and `ftdi` exist before their users. The
// callbacks capture `this`, so the fixture must stay in place.
LinkFixture::LinkFixture(std::uint16_t ethernetPort, FtdiApi* driver, bool realPauses)
    : pauses(realPauses ? static_cast<Sleeper&>(realSleeper) : sleeper),
      requests(state, pauses, [this](const QString& line) { debugLines << line; }),
      usb(driver ? *driver : ftdi),
      ethernet(state, pauses, ethernetPort),
      manager(state, requests, usb, ethernet, pauses, [this](const QString& line) { debugLines << line; }) {
  requests.setUsbLink(&usb);
  requests.setEthernetLink(&ethernet);
  ethernet.setCommError([this] { requests.CommError(); });
  manager.setView(&view);
  manager.addInitialiseServiceStep([this] { ++initialiseRuns; });
  manager.setProgramPath(QStringLiteral("/opt/vkc/bin/vkc-service"));
}

QString LinkFixture::debugText() const {
  QString text;
  for (const QString& line : debugLines) text += line + QLatin1Char('\n');
  return text;
}

void LinkFixture::usbSteps(int steps) {
  for (int i = 0; i < steps; ++i) manager.FTDI_ComManagement();
}

void LinkFixture::ethSteps(int steps) {
  for (int i = 0; i < steps; ++i) manager.ETH_ComManagement();
}

// Omitted arguments overwrite earlier ones with empty text. Settings must reach the manager before
// it switches links.
void LinkFixture::selectLink(const QString& link, const QString& host, const QString& address) {
  settings.link = link;
  settings.host = host;
  settings.addressText = address;
  applySettings();
  manager.ChangeServiceCommunication();
}

}  // namespace vkc::testing
