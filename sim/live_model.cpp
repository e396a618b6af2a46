/*
 * Simulates two temperature control channels in fixed 10 ms steps and turns the result into the
 * readings a host sees. step() runs control and heat balance of both channels, then tuning, fans,
 * device temperature, error checks and self-checks; publish() afterwards derives the noisy
 * readings from that state. Settings are read from the parameter store during each step, so a
 * changed parameter acts without a restart. Both channels share one error latch, which stops them
 * together until restart(), and one random generator, so the order of noise draws is part of a
 * repeatable run.
 */
#include "sim/live_model.h"

#include <algorithm>
#include <cmath>

#include "sim/measurement_adc.h"

namespace vkc::sim {
namespace {

// Peltier module and thermal masses of the simulated set-up (SI units).
constexpr double kSeebeck = 0.05;        // V/K
constexpr double kPeltierR = 1.5;        // ohm
constexpr double kPeltierK = 0.4;        // W/K, conduction through the module
constexpr double kObjectC = 30.0;        // J/K
// The lags every real stage has, which give a relay a finite oscillation and a controller its
// limits: the Peltier's object-side face (ceramic and interface) holds some heat of its own and
// meets the object through a finite conductance, and the sensor takes a while to follow.
constexpr double kPlateC = 3.0;           // J/K
// With 3 J/K behind it the face follows the object in about 0.5 s. That has to stay well above the
// 10 ms step, because the heat balance is integrated with plain explicit steps and would oscillate
// otherwise.
constexpr double kPlateToObject = 6.0;    // W/K
constexpr double kSensorSeconds = 1.0;
constexpr double kObjectToAmbient = 0.05;  // W/K
constexpr double kSinkC = 300.0;         // J/K
constexpr double kSinkToAmbientStill = 1.0;  // W/K without fan
constexpr double kSinkToAmbientFan = 5.0;    // W/K added at full fan speed
constexpr double kFanFullSpeed = 6000.0;     // rpm
constexpr double kDeviceC = 100.0;
constexpr double kDeviceToAmbient = 1.5;
constexpr double kKelvin = 273.15;
constexpr double kSelfTestSeconds = 1.0;
constexpr double kIrsFailBelow = 5e-6;  // half the smallest source: the source is off or broken
constexpr int kErrorSelfCheckIrs = 152;

// Platinum curve in the quadratic form that holds from 0 °C upwards; 25 °C gives about 109.73 ohm.
double pt100(double t) { return 100.0 * (1.0 + 3.9083e-3 * t - 5.775e-7 * t * t); }

// Resistance of an NTC from its B value fitted through two catalogue points.
double ntcResistance(double t, double t2, double r2, double t3, double r3) {
  // Equal temperatures would divide by zero and a resistance of zero or less has no usable
  // logarithm, so such settings fall back to a fixed 10 kohm.
  if (r2 <= 0 || r3 <= 0 || t2 == t3) return 10000.0;
  double b = std::log(r2 / r3) / (1.0 / (t2 + kKelvin) - 1.0 / (t3 + kKelvin));
  // The curve passes through both points: at t2 the exponent is 0 and r2 comes out, at t3 it is
  // -ln(r2 / r3) and r3 comes out.
  return r2 * std::exp(b * (1.0 / (t + kKelvin) - 1.0 / (t2 + kKelvin)));
}

double clampAbs(double v, double limit) { return std::clamp(v, -limit, limit); }

}  // namespace

LiveModel::LiveModel(ParameterStore& store, std::uint32_t seed)
    : store_(store), autoTune_(store, kStepSeconds), rng_(seed) {
  // restart() publishes at once and so draws noise, which is why it runs in the body, after the
  // generator has been seeded.
  restart();
}

// Uniform between -amplitude and +amplitude. A call advances the shared generator, so adding,
// dropping or reordering calls changes the later readings of a run with the same seed.
double LiveModel::noise(double amplitude) {
  std::uniform_real_distribution<double> d(-amplitude, amplitude);
  return d(rng_);
}

// The generator, the ambient temperature and the configured flash busy time are kept; a restart
// continues the noise sequence instead of repeating it. The live class is reset first, so
// publish() at the end fills in fresh values over the defaults.
void LiveModel::restart() {
  store_.resetClass(ParClass::Live);
  for (auto& c : ch_) {
    c = Channel{};
    c.tObj = ambient_;
    c.tPlate = ambient_;
    c.tSensor = ambient_;
    c.tSink = ambient_;
    c.rampNominal = ambient_;
  }
  tDevice_ = ambient_;
  errorNumber_ = 0;
  sinkFilterLeft_ = 0;
  flashBusyLeft_ = 0;
  uptime_ = 0;
  autoTune_.restart();
  publish();
}

// Control, fans and error checks all see this corrected value of the lagging sensor, not the
// object itself. A gain of 1.01 and an offset of -0.2 turn 25 °C into 25.05 °C.
double LiveModel::measuredObject(unsigned ch, const Channel& c) const {
  return store_.get(pid::kObjGain, ch) * c.tSensor + store_.get(pid::kObjOffset, ch);
}

double LiveModel::measuredSink(unsigned ch, const Channel& c) const {
  // A fixed sink temperature replaces the reading without gain or offset; the heat balance goes on
  // using the simulated sink.
  if (store_.getInt(pid::kSinkMode, ch) == 1) return store_.get(pid::kSinkFixedTemp, ch);
  return store_.get(pid::kSinkGain, ch) * c.tSink + store_.get(pid::kSinkOffset, ch);
}

bool LiveModel::anyOutputRunning() const { return ch_[0].running || ch_[1].running; }

void LiveModel::raiseError(int number, unsigned instance, std::uint32_t parameter) {
  if (errorNumber_ != 0) return;  // the first error stays until the device is reset
  errorNumber_ = number;
  store_.set(pid::kErrorNumber, 1, number);
  store_.set(pid::kErrorInstance, 1, instance);
  // The store gets the low 16 bits of the id, for example 0x00C7 for 0x000200C7.
  store_.set(pid::kErrorParameter, 1, parameter & 0xFFFF);
  // An error of one channel stops both. The outputs are zeroed here so that a publish() before the
  // next step shows no current; from then on the latch keeps stepChannel() from running them.
  for (auto& c : ch_) {
    c.running = false;
    c.iCool = 0;
    c.voltage = 0;
    c.cv = 0;
  }
}

void LiveModel::startSelfTest(unsigned channel) {
  if (channel < 1 || channel > 2) return;
  // A second start while a check is running begins its second anew. The trigger value reads 1
  // until finishSelfTest() clears it.
  ch_[channel - 1].selfTestLeft = kSelfTestSeconds;
  store_.set(pid::kSelfTestTrigger, channel, 1);
}

void LiveModel::startSinkFilterReset() {
  sinkFilterLeft_ = 0.1;
  store_.set(pid::kSinkFilterReset, 1, 1);
}

void LiveModel::markFlashBusy() {
  // With saving switched off nothing is written to flash, so the status must not turn busy.
  if (store_.getInt(pid::kFlashSaveOff, 1) != 0 || flashBusySeconds_ <= 0) return;
  flashBusyLeft_ = flashBusySeconds_;
  store_.set(pid::kFlashStatus, 1, 1);  // a read right after the write already sees it
}

void LiveModel::step() {
  const double dt = kStepSeconds;
  uptime_ += dt;
  for (unsigned ch = 1; ch <= 2; ++ch) stepChannel(ch, ch_[ch - 1]);
  for (unsigned ch = 1; ch <= 2; ++ch) {
    const Channel& c = ch_[ch - 1];
    // stepChannel() has just updated pidWasActive, so here it tells whether the PID was active in
    // this very step. What the tuner decides now reaches the output through relayOutput() in the
    // next step.
    const TuneSignals seen{c.pidWasActive, measuredObject(ch, c), store_.get(pid::kTargetTemp, ch), c.rampNominal,
                              c.cv, store_.get(pid::kPidLowerLimit, ch), store_.get(pid::kPidUpperLimit, ch)};
    if (const int error = autoTune_.step(ch, seen, dt)) raiseError(error, ch, tunevalue::kStatus);
  }
  for (unsigned ch = 1; ch <= 2; ++ch) stepFan(ch, ch_[ch - 1]);

  // Device temperature: a little idle loss plus the output stages' conduction losses.
  double loss = 0.4;
  for (const auto& c : ch_) loss += 0.03 * std::abs(c.voltage * c.iCool) + 0.05 * c.iCool * c.iCool;
  // At idle the device settles 0.4 / 1.5, about 0.27 K, above ambient, with a time constant of
  // roughly 67 s.
  tDevice_ += dt * (loss - kDeviceToAmbient * (tDevice_ - ambient_)) / kDeviceC;

  // The latch keeps the first error, so this order decides what is reported when several limits
  // are crossed in one step: channel 1, channel 2, then the device.
  for (unsigned ch = 1; ch <= 2; ++ch) checkErrors(ch, ch_[ch - 1]);
  if (tDevice_ > store_.get(pid::kMaxDeviceTemp, 1)) raiseError(60, 1, pid::kMaxDeviceTemp);

  for (unsigned ch = 1; ch <= 2; ++ch) stepSelfTest(ch, ch_[ch - 1]);
  // The timer is counted down inside the condition, so the live value is cleared once, in the step
  // that crosses zero, and an idle timer is left alone.
  if (sinkFilterLeft_ > 0 && (sinkFilterLeft_ -= dt) <= 0) store_.set(pid::kSinkFilterReset, 1, 0);
  if (flashBusyLeft_ > 0) flashBusyLeft_ -= dt;
}

void LiveModel::stepSelfTest(unsigned ch, Channel& c) {
  const double period = store_.get(pid::kSelfCheckPeriod, ch);
  c.sincePeriodicCheck += kStepSeconds;
  // The elapsed time is reset when a check finishes, not when it starts. Without the test for a
  // running check, each step would restart the countdown and the check would never end.
  if (period > 0 && c.sincePeriodicCheck >= period && c.selfTestLeft <= 0) startSelfTest(ch);
  if (c.selfTestLeft <= 0) return;
  c.selfTestLeft -= kStepSeconds;
  if (c.selfTestLeft <= 0) finishSelfTest(ch, c);
}

void LiveModel::finishSelfTest(unsigned ch, Channel& c) {
  const AdcVariant adc = adcVariant(store_.getInt(pid::kDeviceType), store_.getInt(pid::kHardwareVersion));
  const double irs = excitationCurrent(adc, store_.getInt(pid::kObjCurrentSource, ch)) * (1.0 + noise(0.002));
  const double rs = store_.get(pid::kObjAdcRs, ch);
  store_.set(pid::kSelfCheckAvdd, ch, 3.3 + noise(0.005));
  store_.set(pid::kSelfCheckIrs, ch, irs);
  store_.set(pid::kSelfCheckVref, ch, 2.048 + noise(0.0005));
  store_.set(pid::kSelfCheckVia, ch, irs * rs);
  store_.set(pid::kSelfCheckVua, ch, irs * (rs + pt100(measuredObject(ch, c))));
  store_.set(pid::kSelfCheckVub, ch, irs * 2.0);
  store_.set(pid::kSelfTestTrigger, ch, 0);
  // A check started by request also restarts the period.
  c.sincePeriodicCheck = 0;
  // The results are already stored at this point, so the low current can still be read after the
  // error has been raised.
  if (irs < kIrsFailBelow && store_.getInt(pid::kSelfCheckThrowError, ch) == 1) {
    raiseError(kErrorSelfCheckIrs, ch, pid::kSelfCheckIrs);
  }
}

// Signs matter throughout: a positive cv heats, while a positive iCool cools the object. The
// method first settles the output current and voltage, then moves the temperatures with them, then
// updates the stability time.
void LiveModel::stepChannel(unsigned ch, Channel& c) {
  const double dt = kStepSeconds;
  const int mode = store_.getInt(pid::kInputMode, ch);
  const int enable = store_.getInt(pid::kOutputEnable, ch);
  const int modelization = store_.getInt(pid::kModelization, ch);
  const bool polarityHeating = store_.getInt(pid::kPolarity, ch) == 1;
  const double currentLimit = store_.get(pid::kCurrentLimit, ch);
  const double voltageLimit = store_.get(pid::kVoltageLimit, ch);
  const double meas = measuredObject(ch, c);
  const double target = store_.get(pid::kTargetTemp, ch);

  // Enable 2 hands the decision to setLiveOutput(); a latched error overrides every enable
  // setting.
  c.running = errorNumber_ == 0 && (enable == 1 || enable == 3 || (enable == 2 && c.liveOn));
  double lower = -100.0;
  double upper = 100.0;
  if (modelization == 2) {
    // A resistor can heat but not cool, so the negative half of the control range is closed.
    lower = 0.0;
  } else if (modelization == 1) {
    if (target < store_.get(0x000200C7, ch)) upper = 0.0;        // cool only
    else if (target > store_.get(0x000200C9, ch)) lower = 0.0;   // heat only
  }
  // The limits go into the store because step() reads them back from there for the tuner.
  store_.set(pid::kPidLowerLimit, ch, lower);
  store_.set(pid::kPidUpperLimit, ch, upper);

  double iCool = 0.0;
  double resistorHeat = 0.0;
  double voltage = 0.0;
  const bool pidActive = c.running && mode == 2;

  if (pidActive) {
    if (!c.pidWasActive) {
      c.rampNominal = meas;  // the ramp starts where the object is
      c.integral = 0;
      c.prevError = target - meas;
      c.dFiltered = 0;
    }
    // Ramp of the nominal temperature: coarse slope, slowing down within the proximity width.
    const double slope = store_.get(pid::kCoarseRamp, ch);
    const double proximity = store_.get(pid::kProximityWidth, ch);
    const double remaining = target - c.rampNominal;
    if (slope <= 0.0) {
      c.rampNominal = target;
    } else {
      double rate = slope;
      // Inside the proximity width the rate shrinks with the distance: slope 1 K/s, width 5 K and
      // 2 K to go give 0.4 K/s. The floor of a tenth of the slope is needed because a purely
      // proportional rate would creep towards the target without arriving.
      if (proximity > 0 && std::abs(remaining) < proximity) rate = std::max(slope * std::abs(remaining) / proximity, slope * 0.1);
      double stepT = rate * dt;
      // The last step lands exactly on the target instead of passing it and swinging back.
      c.rampNominal = std::abs(remaining) <= stepT ? target : c.rampNominal + (remaining > 0 ? stepT : -stepT);
    }
    const double kp = store_.get(pid::kKp, ch);
    const double ti = store_.get(pid::kTi, ch);
    const double td = store_.get(pid::kTd, ch);
    // At a damping of 1 the filter would take in nothing new and hold its old value, so the
    // setting is capped just below.
    const double damping = std::clamp(store_.get(pid::kDPartDamping, ch), 0.0, 0.999);
    const double e = c.rampNominal - meas;
    if (const std::optional<double> relay = autoTune_.relayOutput(ch)) {
      // The tuning relay drives; the controller rests with its integral held for the hand-back.
      c.dFiltered = 0;
      // Keeping the error current spares the derivative a jump when the controller takes over
      // again.
      c.prevError = e;
      c.cv = std::clamp(*relay, lower, upper);
    } else {
      // Limiting the integral to the output range stops it from winding up while the output is
      // saturated. With kp 10, ti 5 s and an error of 1 K it grows by 0.02 % a step.
      if (ti > 0) c.integral = std::clamp(c.integral + kp * e * dt / ti, lower, upper);
      else c.integral = 0;
      const double d = kp * td * (e - c.prevError) / dt;
      c.dFiltered = damping * c.dFiltered + (1.0 - damping) * d;
      c.prevError = e;
      c.cv = std::clamp(kp * e + c.integral + c.dFiltered, lower, upper);
    }
    if (modelization == 2) {
      double imax = std::min(currentLimit, store_.get(pid::kResistorImax, ch));
      double i = c.cv / 100.0 * imax;
      double r = store_.get(pid::kResistorResistance, ch);
      // At cv 50 %, 4 A maximum and 10 ohm the current would be 2 A at 20 V; a limit of 12 V cuts
      // it to 1.2 A, which is 14.4 W of heat.
      if (i * r > voltageLimit) i = voltageLimit / r;
      resistorHeat = i * i * r;
      iCool = -i;  // reported as a heating current
      voltage = -i * r;
    } else {
      double imax = std::min(currentLimit, store_.get(pid::kPeltierImax, ch));
      // The minus converts between the two sign conventions: cv 50 % with 8 A maximum is -4 A, a
      // heating current.
      iCool = -c.cv / 100.0 * imax;
    }
  } else if (c.running) {
    c.cv = 0;
    double setI = store_.get(pid::kSetCurrent, ch);
    // The set current is given in the sense of the output terminals; heating polarity flips it
    // here and publishChannel() flips it back for the readings.
    iCool = clampAbs(polarityHeating ? -setI : setI, currentLimit);
  } else {
    c.cv = 0;
    c.integral = 0;
    c.rampNominal = meas;
  }
  c.pidWasActive = pidActive;

  if (modelization != 2 || !pidActive) {
    // The output stage limits the Peltier voltage; in static mode also to the set voltage.
    double ulim = voltageLimit;
    if (c.running && mode != 2) ulim = std::min(ulim, std::abs(store_.get(pid::kSetVoltage, ch)));
    const double emf = kSeebeck * (c.tSink - c.tPlate);
    voltage = iCool * kPeltierR + emf;
    // A 40 K hotter sink adds 2 V, so 4 A needs 8 V; a limit of 6.5 V leaves (6.5 - 2) / 1.5 = 3
    // A. A zero current is exempt, otherwise the thermal voltage of a switched-off channel could
    // be turned into a current.
    if (iCool != 0.0 && std::abs(voltage) > ulim) {
      voltage = voltage > 0 ? ulim : -ulim;
      iCool = (voltage - emf) / kPeltierR;
    }
    if (iCool == 0.0) voltage = 0.0;
  }
  c.iCool = iCool;
  c.voltage = voltage;

  // Heat balance of object and sink.
  double peltierI = (modelization == 2 && pidActive) ? 0.0 : iCool;
  // Pumped heat, less half of the resistive heat, plus conduction. At 4 A with both faces at 25 °C
  // the object side loses about 47.6 W and the sink gains 71.6 W; the difference of 24 W is the
  // electrical power.
  double qObjOut = kSeebeck * peltierI * (c.tPlate + kKelvin) - 0.5 * kPeltierR * peltierI * peltierI +
                   kPeltierK * (c.tPlate - c.tSink);
  double qSinkIn = kSeebeck * peltierI * (c.tSink + kKelvin) + 0.5 * kPeltierR * peltierI * peltierI +
                   kPeltierK * (c.tPlate - c.tSink);
  // The fan speed is that of the previous step, since stepFan() runs later. At 3000 rpm the sink
  // sheds 3.5 W/K.
  double gSink = kSinkToAmbientStill + kSinkToAmbientFan * std::min(c.fanSpeed / kFanFullSpeed, 1.0);
  // Taken before either temperature moves, so the heat leaving the face equals the heat entering
  // the object.
  const double qPlateToObject = kPlateToObject * (c.tPlate - c.tObj);
  c.tPlate += dt * (-qObjOut + resistorHeat - qPlateToObject) / kPlateC;
  c.tObj += dt * (qPlateToObject + kObjectToAmbient * (ambient_ - c.tObj)) / kObjectC;
  c.tSink += dt * (qSinkIn - gSink * (c.tSink - ambient_)) / kSinkC;
  c.tSensor += dt * (c.tObj - c.tSensor) / kSensorSeconds;

  // Stability indicator: inside the deviation window for the minimum time.
  if (pidActive && std::abs(measuredObject(ch, c) - target) <= store_.get(pid::kStabilityDeviation, ch)) {
    c.timeInWindow += dt;
  } else {
    // One step outside the window discards all the time collected so far.
    c.timeInWindow = 0;
  }
}

void LiveModel::stepFan(unsigned ch, Channel& c) {
  const double dt = kStepSeconds;
  double wanted = 0.0;
  double rel = 0.0;
  if (store_.getInt(pid::kFanEnable, ch) == 1) {
    double t = 0.0;
    // The source is independent of the fan's own channel, so fan 1 can follow channel 2; other
    // values select the device temperature.
    switch (store_.getInt(pid::kFanTempSource, ch)) {
      case 0: t = measuredSink(1, ch_[0]); break;
      case 1: t = measuredObject(1, ch_[0]); break;
      case 2: t = measuredSink(2, ch_[1]); break;
      case 3: t = measuredObject(2, ch_[1]); break;
      default: t = tDevice_; break;
    }
    double e = t - store_.get(pid::kFanTargetTemp, ch);
    double kp = store_.get(pid::kFanKp, ch);
    double ti = store_.get(0x0002008F, ch);
    if (ti > 0) c.fanIntegral = std::clamp(c.fanIntegral + kp * e * dt / ti, 0.0, 100.0);
    rel = std::clamp(kp * e + c.fanIntegral, 0.0, 100.0);
    // The minimum speed applies as soon as some cooling is wanted; at zero demand the fan stops.
    // Limits of 1000 and 5000 rpm with 50 % give 3000 rpm.
    if (rel > 0) {
      double lo = store_.get(pid::kFanSpeedMin, ch);
      double hi = store_.get(pid::kFanSpeedMax, ch);
      wanted = lo + (hi - lo) * rel / 100.0;
    }
  } else {
    c.fanIntegral = 0;
  }
  store_.set(pid::kRelCoolingPower, ch, rel);
  c.fanSpeed += (wanted - c.fanSpeed) * dt / 2.0;  // the fan spins up with a 2 s lag
}

void LiveModel::checkErrors(unsigned ch, Channel& c) {
  if (errorNumber_ != 0) return;
  const double iOut = store_.getInt(pid::kPolarity, ch) == 1 ? -c.iCool : c.iCool;
  if (c.running) {
    if (std::abs(iOut) > store_.get(pid::kCurrentErrorThreshold, ch)) {
      raiseError(iOut >= 0 ? 100 : 101, ch, pid::kCurrentErrorThreshold);
      return;
    }
    if (std::abs(c.voltage) > store_.get(pid::kVoltageErrorThreshold, ch)) {
      raiseError(104, ch, pid::kVoltageErrorThreshold);
      return;
    }
  }
  // Temperature limits apply with the output off as well. The sink is looked at when the object is
  // within its limits, and a fixed sink temperature is exempt because it is not a measurement.
  const double obj = measuredObject(ch, c);
  if (obj > store_.get(pid::kObjUpperError, ch)) raiseError(138, ch, pid::kObjUpperError);
  else if (obj < store_.get(pid::kObjLowerError, ch)) raiseError(137, ch, pid::kObjLowerError);
  else if (store_.getInt(pid::kSinkMode, ch) == 0) {
    const double sink = measuredSink(ch, c);
    if (sink > store_.get(pid::kSinkUpperError, ch)) raiseError(143, ch, pid::kSinkUpperError);
    else if (sink < store_.get(pid::kSinkLowerError, ch)) raiseError(142, ch, pid::kSinkLowerError);
  }
}

// Channels come first because publishDevice() sums the currents they have just stored. In return
// they work with the input voltage left by the previous publish().
void LiveModel::publish() {
  for (unsigned ch = 1; ch <= 2; ++ch) publishChannel(ch, ch_[ch - 1]);
  publishDevice();
}

void LiveModel::publishChannel(unsigned ch, Channel& c) {
  const bool polarityHeating = store_.getInt(pid::kPolarity, ch) == 1;
  const double iOut = polarityHeating ? -c.iCool : c.iCool;
  const double uOut = polarityHeating ? -c.voltage : c.voltage;
  const double vin = store_.get(pid::kInputVoltage, 1);
  const double objT = measuredObject(ch, c);
  const double sinkT = measuredSink(ch, c);
  // One draw serves both object temperature values, so the two readings agree.
  const double objNoisy = objT + noise(0.002);
  const double sinkNoisy = sinkT + noise(0.01);

  store_.set(pid::kObjectTemp, ch, objNoisy);
  store_.set(pid::kSinkTemp, ch, sinkNoisy);
  store_.set(pid::kObjMeasTemp, ch, objNoisy);
  store_.set(pid::kSinkMeasTemp, ch, sinkNoisy);
  store_.set(pid::kTargetTempLive, ch, store_.get(pid::kTargetTemp, ch));
  store_.set(pid::kRampNominalTemp, ch, c.rampNominal);
  // An exact zero gets no noise, so a switched-off output reads 0.
  store_.set(pid::kActualCurrent, ch, iOut == 0.0 ? 0.0 : iOut + noise(0.001));
  store_.set(pid::kActualVoltage, ch, uOut == 0.0 ? 0.0 : uOut + noise(0.002));
  store_.set(pid::kControlVariable, ch, c.cv);
  store_.set(pid::kThermalModelCurrent, ch, iOut);
  // Both outputs sit around half the supply: 24 V in and 6 V out give 15 V and 9 V, or 62.5 % and
  // 37.5 % duty.
  const double ua = vin / 2 + uOut / 2;
  const double ub = vin / 2 - uOut / 2;
  store_.set(pid::kDebugU_A, ch, c.running ? ua : 0.0);
  store_.set(pid::kDebugU_B, ch, c.running ? ub : 0.0);
  store_.set(pid::kDebugI_A, ch, iOut);
  store_.set(pid::kDebugI_B, ch, -iOut);
  store_.set(pid::kRelPwmLevel, ch, vin > 0 ? 100.0 * uOut / vin : 0.0);
  store_.set(pid::kAbsPwmA, ch, c.running && vin > 0 ? 100.0 * ua / vin : 0.0);
  store_.set(pid::kAbsPwmB, ch, c.running && vin > 0 ? 100.0 * ub / vin : 0.0);

  // Object sensor: a Pt100 (or Pt1000, NTC) excited by the selected current source.
  const int sensor = store_.getInt(0x00020066, ch);
  double r = pt100(c.tSensor);
  if (sensor == 2) r *= 10.0;
  if (sensor == 0) {
    r = ntcResistance(c.tSensor, store_.get(0x00020040, ch), store_.get(0x00020042, ch), store_.get(0x00020044, ch),
                      store_.get(0x00020046, ch));
  }
  const AdcVariant adc = adcVariant(store_.getInt(pid::kDeviceType), store_.getInt(pid::kHardwareVersion));
  double isrc = excitationCurrent(adc, store_.getInt(pid::kObjCurrentSource, ch));
  double udiff = sensor == 3 ? store_.get(0x000200D3, ch) + store_.get(0x000200D5, ch) * (c.tSensor - store_.get(0x000200D1, ch))
                             : r * isrc;
  store_.set(pid::kObjSensorR, ch, r);
  store_.set(pid::kObjDiffVoltage, ch, udiff);
  const double vref = 2.048;
  const double gain = 8.0;
  // Full scale is 2.048 V / 8 = 0.256 V, so 0.128 V reads as half of the 8388607 counts.
  store_.set(pid::kObjAdcRaw, ch, std::clamp(udiff * gain / vref * 8388607.0, 0.0, 8388607.0));
  const double rMax = isrc > 0 ? vref / gain / isrc : 0.0;
  store_.set(0x010200D6, ch, 0.0);
  store_.set(0x010200D8, ch, vref / gain);
  store_.set(0x01020046, ch, 18.52);
  store_.set(0x01020048, ch, rMax);
  store_.set(0x0102004A, ch, -200.0);
  // Inverts just the linear part of the platinum curve: 1 mA allows 256 ohm, which gives about 399
  // °C.
  store_.set(0x0102004C, ch, rMax > 0 ? (rMax / 100.0 - 1.0) / 3.9083e-3 : 0.0);

  // Sink sensor: an NTC in a divider with Rv on a 12-bit ADC.
  double rs = ntcResistance(c.tSink, store_.get(0x00020056, ch), store_.get(0x00020058, ch), store_.get(0x0002005A, ch),
                            store_.get(0x0002005C, ch));
  double rv = store_.get(0x0202000B, ch);
  store_.set(pid::kSinkSensorR, ch, rs);
  // The raw value rises with the sensor's resistance; equal resistances read as mid-scale.
  store_.set(pid::kSinkAdcRaw, ch, 4095.0 * rs / (rs + rv));
  store_.set(0x0102004E, ch, 180.0);
  store_.set(0x01020050, ch, 2.0e6);
  store_.set(0x01020052, ch, 150.0);
  store_.set(0x01020054, ch, -55.0);

  // The lag lets a stopping fan approach zero without reaching it, so speeds below 1 rpm are
  // reported as standstill.
  store_.set(pid::kFanSpeed, ch, c.fanSpeed < 1.0 ? 0.0 : c.fanSpeed + noise(5.0));
  static constexpr double kTimeBase[3] = {0.1, 0.0125, 1.0};
  store_.set(pid::kControlTimeBase, ch, kTimeBase[std::clamp(store_.getInt(pid::kControlSpeed, ch), 0, 2)]);

  int stability = 0;
  if (c.running && store_.getInt(pid::kInputMode, ch) == 2) {
    stability = c.timeInWindow >= store_.get(pid::kStabilityTime, ch) ? 2 : 1;
  }
  store_.set(pid::kStabilityState, ch, stability);
  // Two instances per channel: channel 1 fills 1 and 2, channel 2 fills 3 and 4.
  store_.set(pid::kPowerStageTemp, 2 * ch - 1, tDevice_ + 0.4 * iOut * iOut + noise(0.01));
  store_.set(pid::kPowerStageTemp, 2 * ch, tDevice_ + 0.4 * iOut * iOut + noise(0.01));
  if (ch == 2) {
    store_.set(pid::kSinkAdcRaw, 3, 2048);
    store_.set(pid::kSinkAdcRaw, 4, 2048);
  }
}

void LiveModel::publishDevice() {
  double sumAbs = std::abs(ch_[0].iCool) + std::abs(ch_[1].iCool);
  store_.set(pid::kInputVoltage, 1, 24.0 - 0.04 * sumAbs + noise(0.01));
  store_.set(pid::kMediumSupply, 1, 10.0 + noise(0.01));
  store_.set(pid::kSupply33, 1, 3.3 + noise(0.003));
  store_.set(pid::kDeviceTemp, 1, tDevice_ + noise(0.05));
  // Read back from the store so that the sum matches the noisy currents already published.
  double iOut1 = store_.get(pid::kActualCurrent, 1);
  double iOut2 = store_.get(pid::kActualCurrent, 2);
  store_.set(pid::kOutputCurrentSum, 1, iOut1 + iOut2);
  double rating = store_.get(pid::kMaxOutputCurrentRating, 1);
  // Full current up to 70 °C, half at 77.5 °C, none from 85 °C.
  double derate = tDevice_ > 70.0 ? std::max(0.0, 1.0 - (tDevice_ - 70.0) / 15.0) : 1.0;
  store_.set(pid::kMaxOutputCurrentNow, 1, 2.0 * rating * derate);
  store_.set(pid::kSystickMax, 1, 180 + static_cast<int>(noise(20.0) + 20.0));
  store_.set(pid::kSystickAvg, 1, 95 + static_cast<int>(noise(3.0) + 3.0));
  store_.set(pid::kFlashStatus, 1, flashBusyLeft_ > 0 ? 1 : 0);
  unsigned inputs = 0;
  for (unsigned pin = 1; pin <= 8; ++pin) {
    // Pin 1 is bit 0, so pins 1 and 3 together give 5.
    if (store_.getInt(0x000800E9, pin) == 1) inputs |= 1u << (pin - 1);  // weak pull-up reads high
  }
  store_.set(pid::kGpioInputStates, 1, inputs);
  store_.set(pid::kErrorNumber, 1, errorNumber_);
}

}  // namespace vkc::sim
