#pragma once
// The connection manager: one state machine per link, advanced one step per communication
// cycle. It finds the controller (a USB device scan, or a TCP connection), checks its
// identification and firmware version, and grants the full service connection or the
// update-only connection. It takes the user's link choices as one settings struct and reports
// every outcome through its view (status line, connection panel, the cycle's interval).

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "link/connection_view.h"
#include "link/ethernet_link.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "link/sleeper.h"
#include "link/usb_link.h"

namespace vkc {

// The controller's identification: the first 20 characters of its answer to "?IF".
inline constexpr char kIdentificationString[] = "4471-VKC SW G01     ";
inline constexpr std::uint32_t kIdentificationLength = 20;

inline constexpr std::uint32_t kDefaultInitialSpeed = 57600;
inline constexpr std::uint32_t kDefaultHighSpeed = 1000000;

// True when the first `length` bytes of `a` and `b` are equal.
bool IsArrayEqual(std::uint32_t length, const char* a, const char* b);
// Rounds half up to `digits` decimals (0 to 8).
double Round(double value, int digits);

class ConnectionManager {
 public:
  // USB states.
  static constexpr std::int32_t kUsbScan = -10;
  static constexpr std::int32_t kUsbNextDevice = -9;
  static constexpr std::int32_t kUsbOpen = 0;
  static constexpr std::int32_t kUsbIdentify = 1;
  static constexpr std::int32_t kUsbVersion = 2;
  static constexpr std::int32_t kUsbConnected = 3;
  static constexpr std::int32_t kUsbUpdateOnly = 10;
  static constexpr std::int32_t kUsbSetAddress = 20;
  // Ethernet states.
  static constexpr std::uint32_t kEthConnect = 0;
  static constexpr std::uint32_t kEthWaitConnection = 1;
  static constexpr std::uint32_t kEthIdentify = 2;
  static constexpr std::uint32_t kEthVersion = 3;
  static constexpr std::uint32_t kEthConnected = 5;
  static constexpr std::uint32_t kEthUpdateOnly = 10;

  // The cycle's interval over Ethernet once the controller has identified itself.
  static constexpr int kEthernetCycleMs = 100;

  // A pending reset is given up on Ethernet after this many connection attempts that did not
  // bring the controller back (USB identifies it with as many tries).
  static constexpr std::uint32_t kTriesAfterReset = 6;

  // Observes the request layer's `CommError` to show a broken link.
  ConnectionManager(LinkState& state, RequestLayer& requests, UsbLink& usb, EthernetLink& ethernet, Sleeper& sleeper,
                    TextSink debug = {});
  ConnectionManager(const ConnectionManager&) = delete;
  ConnectionManager& operator=(const ConnectionManager&) = delete;

  // Where the outcomes are shown; none (nullptr) shows nothing. The view must outlive its use.
  void setView(ConnectionView* view) { view_ = view ? view : &silentView_; }
  // The user's current choices. The link, host and address are taken over by
  // ChangeServiceCommunication; the speeds and the set-address mode count from the next step.
  void setSettings(const ConnectionSettings& settings) { settings_ = settings; }
  const ConnectionSettings& settings() const { return settings_; }
  // A note of the USB driver calls. One that comes while a device is being opened says why it
  // did not open; the scan's status line shows it.
  void usbDriverNote(const QString& note);

  // One step of the USB state machine.
  void FTDI_ComManagement();
  // One step of the Ethernet state machine.
  void ETH_ComManagement();
  // What follows a full connection: "Connected", then the steps the features registered.
  void initialise_service();
  // Takes over the link and address chosen in the window and restarts connecting.
  void ChangeServiceCommunication();
  // The controller was given a new address: requests go there from now on, and the window
  // shows it (address, command line, title). The link is left as it is; a broken one is
  // connected again at the new address.
  void followAddress(std::int32_t address);

  // Features register what they need after a full connection (limits, all parameters, ...);
  // they run in the order they were added.
  void addInitialiseServiceStep(std::function<void()> step) { initialiseSteps_.push_back(std::move(step)); }
  // The address-setting feature, run in every step while the USB link is in address-setting mode.
  void setSetAddressFeature(std::function<void()> feature) { setAddressFeature_ = std::move(feature); }
  // The program's path, for the command line shown in the arguments box.
  void setProgramPath(const QString& path) { programPath_ = path; }
  // Start-up option: ask for the branch identifier during USB identification.
  void setQueryDummyBranchId(bool on) { QueryDummyBranchId = on; }

  std::int32_t usbState() const { return usbStateConnection_; }
  std::uint32_t ethernetState() const { return ethStateConnection_; }
  std::uint32_t numDevices() const { return numDevs; }

 private:
  void usbScanStart();
  void usbNextDevice();
  void usbOpen();
  void usbIdentify();
  void usbVersionCheck();
  void usbConnected();
  void ethConnectStart();
  void ethWaitConnection();
  // The connection stands: takes it over for requests and identifies the controller next.
  void ethTakeOverConnection();
  void ethIdentify();
  void ethVersionCheck();

  enum class VersionVerdict { Supported, UpdateOnly, TooOld, TooNew };
  static VersionVerdict judgeVersion(std::uint32_t version);
  // Shows the verdict's message and panel state (full connections show theirs later).
  void showVersionVerdict(VersionVerdict verdict, std::uint32_t version);
  // The broadcast "CS" and the switch to the high speed; false when the set failed.
  bool changeSpeed();
  // The pause the controller needs after a speed change; none when no change was made.
  void settleAfterSpeedChange();
  // Both speeds from the settings, with the defaults when either is not a number.
  void readSpeeds();

  // A broken link is shown like every other outcome of connecting.
  void showCommError(const CommErrorEvent& event);
  // Counts a connection attempt while a reset is pending; gives the reset up after
  // kTriesAfterReset of them.
  void countAttemptAfterReset();
  // Shows the address, link and host in use with the command line that starts with them.
  void showSelection();

  ConnectionView& view() { return *view_; }
  void debug(const QString& line) const;
  void setStatus(const QString& text) { view().showStatus(text); }
  void setStatusAndDebug(const QString& text);
  void setPanel(PanelState state) { view().showPanel(state); }
  void setInterval(int ms) { view().setCycleInterval(ms); }
  int randomWait() const;
  int longWait() const;
  QString identificationAnswer() const;

  LinkState& state_;
  RequestLayer& requests_;
  UsbLink& usb_;
  EthernetLink& ethernet_;
  Sleeper& sleeper_;
  TextSink debug_;
  ConnectionView silentView_;
  ConnectionView* view_ = &silentView_;
  ConnectionSettings settings_;
  QString host_;      // the Ethernet host taken over
  QString linkName_;  // the link taken over, as the window names it

  std::int32_t usbStateConnection_ = kUsbScan;
  std::uint32_t ethStateConnection_ = kEthConnect;
  std::uint32_t numDevs = 0;
  std::uint32_t CurrentDev = 0;
  std::uint32_t ConnectTimeout = 0;
  std::uint32_t initialSpeed_ = kDefaultInitialSpeed;
  std::uint32_t highSpeed_ = kDefaultHighSpeed;
  bool QueryDummyBranchId = false;
  bool openingUsbDevice_ = false;
  QString openNote_;     // the driver's note during the open under way
  QString openProblem_;  // the latest reason a device of this scan did not open
  std::uint32_t attemptsAfterReset_ = 0;

  std::vector<std::function<void()>> initialiseSteps_;
  std::function<void()> setAddressFeature_;
  QString programPath_;
};

}  // namespace vkc
