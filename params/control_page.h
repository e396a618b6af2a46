#pragma once
// The "Control" page: any controller value by its ZrCom number, read, written as a float or an
// integer, its limits read, and the controller reset, all as control frames, so they also work
// while service communication is switched off. Results are appended to "Query Result", each
// line led by the ID and instance it belongs to; an error answer of the controller is appended
// with its number and catalogue text before the connection is dropped.

#include <QString>

#include <cstdint>
#include <optional>

namespace vkc {

class Control;
class NumberText;
class ParameterAccess;
struct LinkState;

// The page's inputs and its result list.
struct ControlPageControls {
  Control& textBox_PramID;
  Control& textBox_ParInst;
  Control& textBox_ParValue;
  Control& listBox_QueryResult;
};

// The request flags the page's buttons raise, in the order they are served.
struct ControlPageFlags {
  bool& gbButton_ReadParameter;
  bool& gbButton_SetAsFloatParameter;
  bool& gbButton_SetAsintParameter;
  bool& gbButton_SendReset;
  bool& gbButton_ReadLimit;
};

class ControlPage {
 public:
  ControlPage(ControlPageControls controls, ParameterAccess& access, const LinkState& link, const NumberText& numbers,
              ControlPageFlags flags);
  ~ControlPage();
  ControlPage(const ControlPage&) = delete;
  ControlPage& operator=(const ControlPage&) = delete;

  // Serves the raised flags in their order. A failed request drops the connection and ends the
  // handling: the flags not yet served stay raised for the next connection.
  void ControlEvents();

  // One request each; true when the request failed. An ID, instance or value field that is not
  // a number drops the action: nothing is sent, nothing appended, and it is no failure.
  bool Control_ReadParameter();
  bool Control_SetAsFloatParameter();
  bool Control_SetAsintParameter();
  bool Control_SendReset();
  bool Control_ReadLimit();

 private:
  struct Address {
    std::uint16_t zrId;
    std::uint8_t inst;
  };
  // The low 16 bits of the ID field and the low 8 bits of the instance field.
  std::optional<Address> address() const;
  void append(const QString& line);
  // Appends the error answer `errorNumber` for the request under way.
  void appendErrorAnswer(std::uint8_t errorNumber);
  static QString about(const Address& at);

  ControlPageControls controls_;
  ParameterAccess& access_;
  const LinkState& link_;
  const NumberText& numbers_;
  ControlPageFlags flags_;
  // What the request under way asks about ("ID 1000, Inst 1"); empty between requests, when an
  // error answer belongs to another feature's request.
  QString asking_;
};

}  // namespace vkc
