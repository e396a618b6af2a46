#pragma once
// The steps that end every sweep: the GPIO input display and the two one-shot triggers
// (measurement self-test, sink-filter reset) that the window's buttons request.

namespace vkc {

class ControlModel;
class DebugOutput;
class NumberText;
class ParameterAccess;
struct LinkState;

class ServiceClosingSteps {
 public:
  static constexpr int kGpioPins = 8;

  ServiceClosingSteps(ControlModel& controls, ParameterAccess& access, const LinkState& link,
                      const NumberText& numbers, DebugOutput& debug, bool& adsSelfTest1Start,
                      bool& adsSelfTest2Start, bool& sinkFilterResetStart);

  void run();

  // Bit n-1 of the input-state value shows on the label of GPIO n; "?" while no value is known.
  void ServiceCom_UpdatePbcResxPins();
  void ChekAdsSelfTestTriggerButtons();
  void ChekSinkFilterResetButton();

 private:
  // A trigger clicked while no service connection stands would otherwise fire at the next
  // connection, perhaps at another controller much later: it is dropped and said so.
  void dropWithoutConnection(bool& flag, const char* what);

  ControlModel& controls_;
  ParameterAccess& access_;
  const LinkState& link_;
  const NumberText& numbers_;
  DebugOutput& debug_;
  bool& gbButton_AdsSelfTest1_Start;
  bool& gbButton_AdsSelfTest2_Start;
  bool& gbButton_SinkFilterReset_Start;
};

}  // namespace vkc
