#pragma once
// The physics behind the live values: per channel an object and a heat sink coupled by a
// Peltier element (through its object-side face, with a sensor that lags), an output stage in
// the selected input mode, the temperature PID or the auto tuning's relay in its place, the
// fans, the supply and the device temperature, and the error latch. Time advances in
// fixed steps so that runs are repeatable under a manual clock and a seed.

#include <array>
#include <cstdint>
#include <random>

#include "sim/modules/autotune.h"
#include "sim/parameter_store.h"

namespace vkc::sim {

class LiveModel {
 public:
  static constexpr double kStepSeconds = 0.01;

  LiveModel(ParameterStore& store, std::uint32_t seed);

  // Power-up: every live value restarts, temperatures from ambient.
  void restart();
  // One fixed step of kStepSeconds (the physics only).
  void step();
  // Writes the live values of the current state into the store (with measurement noise).
  void publish();

  // Self-check of the measurement chip of one channel (triggered by the protocol, or by the
  // channel's check period): the result values stay 0 until the first check after power-up.
  void startSelfTest(unsigned channel);
  // Sink filter reset (a short pulse of its live value).
  void startSinkFilterReset();
  // Flash write after a configuration change: the flash status shows busy for the busy time
  // (0: never busy).
  void markFlashBusy();
  void setFlashBusyTime(double seconds) { flashBusySeconds_ = seconds; }

  // The output of a channel whose output enable is "Live OFF/ON" (2): off after power-up.
  void setLiveOutput(unsigned channel, bool on) { ch_[channel - 1].liveOn = on; }

  bool anyOutputRunning() const;
  bool inError() const { return errorNumber_ != 0; }
  void raiseError(int number, unsigned instance, std::uint32_t parameter);


 private:
  struct Channel {
    double tObj = 25.0;
    double tPlate = 25.0;   // the Peltier's object-side face
    double tSensor = 25.0;  // what the object sensor has taken on
    double tSink = 25.0;
    double rampNominal = 25.0;
    double integral = 0.0;
    double prevError = 0.0;
    double dFiltered = 0.0;
    double cv = 0.0;
    double iCool = 0.0;    // current through the Peltier in its cooling direction
    double voltage = 0.0;  // Peltier voltage for that current
    bool running = false;
    double timeInWindow = 0.0;
    double fanSpeed = 0.0;
    double fanIntegral = 0.0;
    double selfTestLeft = 0.0;
    double sincePeriodicCheck = 0.0;
    bool pidWasActive = false;
    bool liveOn = false;
  };

  void stepChannel(unsigned ch, Channel& c);
  void stepFan(unsigned ch, Channel& c);
  void checkErrors(unsigned ch, Channel& c);
  void stepSelfTest(unsigned ch, Channel& c);
  void finishSelfTest(unsigned ch, Channel& c);
  void publishChannel(unsigned ch, Channel& c);
  void publishDevice();
  double measuredObject(unsigned ch, const Channel& c) const;
  double measuredSink(unsigned ch, const Channel& c) const;
  double noise(double amplitude);

  ParameterStore& store_;
  AutoTune autoTune_;  // its relay drives a channel's output while a tuning experiment runs
  std::mt19937 rng_;
  std::array<Channel, 2> ch_{};
  double ambient_ = 25.0;
  double tDevice_ = 25.0;
  int errorNumber_ = 0;
  double sinkFilterLeft_ = 0.0;
  double flashBusyLeft_ = 0.0;
  double flashBusySeconds_ = 0.2;
  double uptime_ = 0.0;
};

}  // namespace vkc::sim
