#include "app/form1.h"

#include "app/state_display.h"
#include "app/window_title.h"
#include "controls/dialogs.h"
#include "ui/window_layout.h"

namespace vkc {
namespace {

const QString kDesignTitle = QStringLiteral("VKC Service Software ");
const QStringList kLoginPages = {QStringLiteral("tabPage_ZR"), QStringLiteral("tabPage_Control"),
                                 QStringLiteral("tabPage_Debug")};
const QStringList kLoginGroups = {QStringLiteral("groupBox_TEC1_DriverDebugVal"),
                                  QStringLiteral("groupBox_TEC2_DriverDebugVal"),
                                  QStringLiteral("groupBox_SystemDebugValues"),
                                  QStringLiteral("groupBoxPowerSupplyTemperatures")};

}  // namespace

Form1::Form1(Dialogs& dialogs, Sleeper& sleeper, QSettings& settings, std::uint16_t controllerPort)
    : dialogs_(dialogs),
      debug_(controls_),
      requests_(link_, controls_, debug_, dialogs, sleeper),
      ftdiDriver_([this](const QString& note) { debug_.DebugMsg(note); }),
      usbLink_(ftdiDriver_),
      ethernetLink_(link_, sleeper, controllerPort),
      connection_(link_, controls_, debug_, requests_, usbLink_, ethernetLink_, sleeper),
      setAddress_(controls_, dialogs, link_, usbLink_, flags_.gbButton_SetAddressAction),
      cycle_(controls_, link_, flags_, requests_),
      params_(controls_, requests_, debug_, dialogs, sleeper,
              {flags_.gbButton_AdsSelfTest1_Start, flags_.gbButton_AdsSelfTest2_Start,
               flags_.gbButton_SinkFilterReset_Start}),
      serviceActions_(controls_, link_, params_, dialogs,
                      {flags_.gbButton_ReadConfig_Clicked, flags_.gbButton_WriteConfig_Clicked}),
      accessCode_(settings) {
  controls_.add(ControlKind::Window, QStringLiteral("Form1"), kDesignTitle);
  createWindowControls(controls_);
  requests_.setUsbLink(&usbLink_);
  requests_.setEthernetLink(&ethernetLink_);
  ethernetLink_.setCommError([this] { requests_.CommError(); });
  connection_.setChangeSoftwareTitle([this] { ChangeSoftwareTitle(); });
  connection_.setSetAddressFeature([this] { setAddress_.SetAddressFeature(); });
  cycle_.steps().ETH_ComManagement = [this] { connection_.ETH_ComManagement(); };
  cycle_.steps().FTDI_ComManagement = [this] { connection_.FTDI_ComManagement(); };
  cycle_.steps().ResetTheDevice = [this] { ResetTheDevice(); };
  cycle_.steps().PAR_ConfigValidate = [this] { params_.PAR_Config(ParConfigMode::Validate); };
  cycle_.steps().PAR_ConfigCyclicRead = [this] { params_.PAR_Config(ParConfigMode::CyclicRead); };
  cycle_.steps().ServiceEvents = [this] { serviceActions_.ServiceEvents(); };
  cycle_.steps().ServiceSpecialFunctions = [this] { serviceActions_.ServiceSpecialFunctions(); };
  cycle_.steps().GetFlashStatus = [this] { serviceActions_.GetFlashStatus(); };
  // Limits first: the values are shown by the types they bring. (The expert defaults, when they
  // join, come before this step.)
  connection_.addInitialiseServiceStep([this] {
    params_.PAR_Config(ParConfigMode::ReadLimits);
    params_.PAR_Config(ParConfigMode::ReadAll);
  });
  cycle_.steps().SetStateInfo = [this] {
    const DeviceStatusReader readStatus = [this]() -> std::optional<int> {
      std::uint8_t status = 0;
      if (params_.access().GetDeviceStatus(status)) return std::nullopt;
      return status;
    };
    SetStateInfo(link_, readStatus, controls_[QStringLiteral("label_DriverStatus")]);
  };
  connectHandlers();
  bindCommunicationTimer();
}

Form1::~Form1() = default;

void Form1::raiseOnClick(const char* buttonName, bool RequestFlags::*flag) {
  if (Control* button = controls_.find(QLatin1String(buttonName))) {
    connect(button, &Control::clicked, this, [this, flag] { flags_.*flag = true; });
  }
}

void Form1::connectHandlers() {
  raiseOnClick("button_ReadConfig", &RequestFlags::gbButton_ReadConfig_Clicked);
  connect(&controls_[QStringLiteral("button_WriteConfig")], &Control::clicked, this, [this] {
    serviceActions_.AskIfDeviceAddressShouldBeChangedInRLXSituation();
    flags_.gbButton_WriteConfig_Clicked = true;
  });
  raiseOnClick("button_Reset", &RequestFlags::gbButton_Reset);
  raiseOnClick("button_UpdateDevice", &RequestFlags::gbButton_Bootloader);
  raiseOnClick("button_ParRead", &RequestFlags::gbButton_ReadParameter);
  raiseOnClick("button_SetAsFloat32Param", &RequestFlags::gbButton_SetAsFloatParameter);
  raiseOnClick("button_SetAsint32Param", &RequestFlags::gbButton_SetAsintParameter);
  raiseOnClick("button_ResetDevice", &RequestFlags::gbButton_SendReset);
  raiseOnClick("button_ZrParCom_ReadLimit", &RequestFlags::gbButton_ReadLimit);
  raiseOnClick("button_Send_zrpar_String", &RequestFlags::bgButton_zrpar_File_String);
  raiseOnClick("button_AutoTune_Tuning_Start", &RequestFlags::gbButton_ATune_Start);
  raiseOnClick("button_AutoTune_Tuning_Stop", &RequestFlags::gbButton_ATune_Stop);
  raiseOnClick("button_AutoTune_Copy", &RequestFlags::gbButton_ATune_CopyValues);
  raiseOnClick("button_LUT1_Start", &RequestFlags::gbButton_LUT1_Start);
  raiseOnClick("button_LUT1_Cancel", &RequestFlags::gbButton_LUT1_Cancel);
  raiseOnClick("button_LUT2_Start", &RequestFlags::gbButton_LUT2_Start);
  raiseOnClick("button_LUT2_Cancel", &RequestFlags::gbButton_LUT2_Cancel);
  raiseOnClick("button_LUT_Download", &RequestFlags::gbButton_LUT_Download);
  raiseOnClick("button_SetAddress_Set", &RequestFlags::gbButton_SetAddressAction);
  raiseOnClick("button_FastChartLoadData", &RequestFlags::bgButton_FastChart_GetData);
  raiseOnClick("button_PAR_ADS_SELFT_TRIGGER1", &RequestFlags::gbButton_AdsSelfTest1_Start);
  raiseOnClick("button_PAR_ADS_SELFT_TRIGGER2", &RequestFlags::gbButton_AdsSelfTest2_Start);
  raiseOnClick("button_PAR_SINK_FILTER_RESET", &RequestFlags::gbButton_SinkFilterReset_Start);

  if (Control* button = controls_.find(QStringLiteral("button_SetDeviceAddressForServiceCom"))) {
    connect(button, &Control::clicked, this, [this] { connection_.ChangeServiceCommunication(); });
  }
  connect(&controls_[QStringLiteral("button_login")], &Control::clicked, this, &Form1::button_login_Click);
  connect(&controls_[QStringLiteral("textBox_login")], &Control::enterPressed, this, &Form1::button_login_Click);
}

void Form1::bindCommunicationTimer() {
  Control& timer = controls_[QStringLiteral("timer_com")];
  comTimer_.setInterval(timer.value());
  connect(&timer, &Control::changed, this, [this, &timer] {
    comTimer_.setInterval(timer.value());
    if (timer.enabled() && !comTimer_.isActive()) comTimer_.start();
    if (!timer.enabled() && comTimer_.isActive()) comTimer_.stop();
  });
  connect(&comTimer_, &QTimer::timeout, this, &Form1::CommunicationManagement);
}

void Form1::Form1_Load(const QStringList& arguments) {
  serviceSWName_ = controls_[QStringLiteral("Form1")].text();
  controls_[QStringLiteral("comboBox_ServiceSoftware_Connection")].setSelectedIndex(0);
  controls_[QStringLiteral("comboBox_AutoTune_ThermalModelSpeed")].setSelectedIndex(0);

  const CommandLineScan scan = scanCommandLine(arguments, controls_);
  startupOptions_ = scan.options;
  link_.SeSoTCP_NoUSBDelay = startupOptions_.SeSoTCP_NoUSBDelay;
  connection_.setQueryDummyBranchId(startupOptions_.QueryDummyBranchId);
  reportStartupWarnings(scan.warnings, debug_);

  if (!arguments.isEmpty()) connection_.setProgramPath(arguments.first());
  connection_.ChangeServiceCommunication();
  gucTimerRes_ = raiseTimerResolution(systemTimer_);
  controls_[QStringLiteral("timer_com")].setEnabled(true);

  Control& tabs = controls_[QStringLiteral("tabControl1")];
  QStringList pages = tabs.items();
  for (const QString& page : kLoginPages) pages.removeAll(page);
  tabs.setItems(pages);
  tabs.setSelectedIndex(0);

  controls_[QStringLiteral("comboBox_AutoTune_TEC_Instance")].setSelectedIndex(0);
  controls_[QStringLiteral("comboBox_FastChartNrOfPoints")].setSelectedIndex(0);
}

void Form1::Form1_FormClosing() {
  comTimer_.stop();
  lowerTimerResolution(systemTimer_, gucTimerRes_);
  usbLink_.close();
}

void Form1::ChangeSoftwareTitle() {
  const Control* ethernetAddress = controls_.find(QStringLiteral("label_Ethernet_IP"));
  const Control* addressText = controls_.find(QStringLiteral("label_DeviceAddressForServiceCom"));
  controls_[QStringLiteral("Form1")].setText(buildWindowTitle({
      serviceSWName_,
      link_.ConETH,
      ethernetAddress ? ethernetAddress->text() : QString(),
      link_.ServiceSWAddress,
      addressText ? addressText->text() : QString(),
  }));
}

void Form1::button_login_Click() {
  Control& entry = controls_[QStringLiteral("textBox_login")];
  if (accessCode_.matches(entry.text())) {
    Control& tabs = controls_[QStringLiteral("tabControl1")];
    QStringList pages = tabs.items();
    for (const QString& page : kLoginPages) {
      if (!pages.contains(page)) pages.append(page);
    }
    tabs.setItems(pages);
    for (const QString& group : kLoginGroups) {
      if (Control* box = controls_.find(group)) box->setVisible(true);
    }
    controls_[QStringLiteral("button_login")].setEnabled(false);
    entry.setEnabled(false);
  }
  entry.setText(QString());
}

void Form1::ResetTheDevice() {
  if (requests_.Service_Set(0, 2, "RS") != kSetSuccess) requests_.CommError();
}

}  // namespace vkc
