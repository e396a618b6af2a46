/*
 * Plays table records on each channel as a state machine driven by calls to step. Pages fill the
 * memory, a good check makes the table ready, and poll turns a start request in the parameter
 * store into a run. In a step, advanceWait first finishes the blocking record, then execute takes
 * records until one blocks, the run ends or the step's limit is reached. The index stays on a
 * blocking record until it is done. The store holds copies of status and index, so changes show
 * only after publish.
 */
#include "sim/modules/lookup_table_executor.h"

#include <cmath>
#include <numbers>

#include "sim/device.h"
#include "sim/modules/parameter_access.h"

namespace vkc::sim {
namespace {

// Records run without a wait in one step at most; a table that loops without waiting
// goes on in the next step instead of holding the device.
constexpr int kMaxRecordsPerStep = 256;

double currentTarget(Device& d, unsigned ch) { return d.parameters().get(pid::kTargetTemp, ch); }

}  // namespace

// Pages and checks share one counter: with busyEvery = 3, requests 3, 6 and 9 are busy, whichever
// kind they are.
bool LookupTables::busy() {
  ++requests_;
  return settings_.busyEvery != 0 && requests_ % settings_.busyEvery == 0;
}

char LookupTables::page(Device& device, std::size_t page, std::span<const std::uint8_t, LookupTableMemory::kPageBytes> bytes) {
  if (busy()) return '1';
  // Runs hold indexes into the records, so they end before the records change. A busy answer
  // returns earlier: nothing is stored and the runs go on.
  stopAll();
  memory_.writePage(page, bytes);
  publish(device);
  return '2';
}

char LookupTables::check(Device& device) {
  char answer = '1';
  if (busy()) {
    memory_.markAnalyzing();
  } else {
    for (Run& run : runs_) run.notFound = false;
    // '0' means intact, not runnable: a table with too many sub-tables gets it too, and start then
    // refuses it through ready().
    answer = memory_.check() ? '0' : '3';
  }
  publish(device);
  return answer;
}

void LookupTables::stopAll() {
  for (Run& run : runs_) {
    run.executing = false;
    run.notFound = false;
  }
}

void LookupTables::powerUp(Device& device) {
  memory_.clear();
  for (Run& run : runs_) run = Run{};
  publish(device);
}

int LookupTables::status(unsigned channel) const {
  const Run& run = runs_[channel - 1];
  if (run.executing) return kLutExecuting;
  if (run.notFound) return kLutSubTableNotFound;
  return static_cast<int>(memory_.state());
}

void LookupTables::publish(Device& device) {
  for (unsigned ch = 1; ch <= kChannels; ++ch) {
    device.parameters().set(pid::kLutStatus, ch, status(ch));
    device.parameters().set(pid::kLutIndex, ch, static_cast<double>(runs_[ch - 1].index));
  }
}

void LookupTables::poll(Device& device) {
  ParameterStore& store = device.parameters();
  bool changed = false;
  for (unsigned ch = 1; ch <= kChannels; ++ch) {
    // Clearing the request makes each written 1 act once. Start is served before cancel, so with
    // both set the run ends before its first record.
    if (store.getInt(pid::kLutStart, ch) == 1) {
      store.set(pid::kLutStart, ch, 0);
      start(device, ch);
      changed = true;
    }
    if (store.getInt(pid::kLutCancel, ch) == 1) {
      store.set(pid::kLutCancel, ch, 0);
      runs_[ch - 1].executing = false;
      changed = true;
    }
  }
  if (changed) publish(device);
}

void LookupTables::start(Device& device, unsigned channel) {
  Run& run = runs_[channel - 1];
  run = Run{};
  if (!memory_.ready()) return;  // the status tells why
  const std::int32_t id = device.parameters().getInt(pid::kLutTableId, channel);
  if (auto at = memory_.findSubTable(id)) {
    run.subTable = true;
    // Skips the START record, which execute would refuse as misuse: START at 10 gives index 11.
    // The search comes first, so a sub-table with ID 0 wins over the whole-table case.
    run.index = *at + 1;
  } else if (id == 0 && !memory_.hasSubTables()) {
    run.index = 0;  // a table without sub-tables runs whole as table 0
  } else {
    run.notFound = true;
    return;
  }
  run.repetitions = device.parameters().getInt(pid::kLutRepetitions, channel);
  run.executing = true;
}

void LookupTables::step(Device& device, double seconds) {
  bool any = false;
  for (unsigned ch = 1; ch <= kChannels; ++ch) {
    Run& run = runs_[ch - 1];
    if (!run.executing) continue;
    any = true;
    if (device.model().inError()) {
      run.executing = false;  // a device error ends the profile with the outputs
      continue;
    }
    // When a wait ends here, the following records run in this same step; time left over from it
    // is not carried on.
    if (!advanceWait(device, ch, run, seconds)) continue;
    for (int n = 0; n < kMaxRecordsPerStep && run.executing; ++n) {
      if (execute(device, ch, run)) break;
    }
  }
  if (any) publish(device);
}

bool LookupTables::advanceWait(Device& device, unsigned ch, Run& run, double seconds) {
  switch (run.wait) {
    case Wait::None: return true;
    case Wait::Forever: return false;
    case Wait::Time:
      run.waitLeft -= seconds;
      // The tolerance absorbs rounding: 1.0 s less ten steps of 0.1 s leaves about 1.4e-16, which
      // would otherwise cost an eleventh step.
      if (run.waitLeft > 1e-9) return false;
      break;
    case Wait::Stable:
      if (device.parameters().getInt(pid::kStabilityState, ch) != 2) return false;
      break;
    case Wait::Ramp: {
      // Capping the time makes x end at exactly 1. A sine ramp from 20 to 30 over 10 s gives 21.46
      // after 2.5 s and 25 after 5 s. startRamp ensures that rampSeconds is above 0 for the
      // division.
      run.rampElapsed = std::min(run.rampElapsed + seconds, run.rampSeconds);
      const double x = run.rampElapsed / run.rampSeconds;
      const double shape = run.sine ? (1.0 - std::cos(std::numbers::pi * x)) / 2.0 : x;
      device.parameters().set(pid::kTargetTemp, ch, run.rampFrom + (run.rampTo - run.rampFrom) * shape);
      if (run.rampElapsed < run.rampSeconds) return false;
      break;
    }
  }
  run.wait = Wait::None;
  ++run.index;
  return true;
}

// True means that the record blocks and advanceWait will move the index; otherwise the case moves
// it or ends the run. A break from the switch leads to the misuse error at the bottom.
bool LookupTables::execute(Device& device, unsigned ch, Run& run) {
  const LutRecord& r = memory_.record(run.index);
  switch (r.instruction()) {
    case lut::kTableInfo:
      // Only the end of the running sub-table may come; a start means a missing end.
      if (r.field1() == lut::kEnd && run.subTable) {
        run.executing = false;
        return false;
      }
      fail(device, ch, run, kLutErrorMisuse);
      return false;
    case lut::kSinRampTo: {
      if (r.field1() > 1) break;
      const double from = r.field1() == 0 ? device.parameters().get(pid::kObjectTemp, ch) : currentTarget(device, ch);
      const double to = r.field2Float();
      const double rate = device.parameters().get(pid::kCoarseRamp, ch);  // K/s, the ramp's steepest slope
      // The half-cosine is steepest in its middle, at pi/2 times its average slope, so the time is
      // stretched by that factor: 10 K at 1 K/s takes 15.7 s. A rate of 0 or less makes the target
      // jump.
      const double seconds = rate > 0 ? std::numbers::pi / 2.0 * std::abs(to - from) / rate : 0.0;
      return startRamp(device, ch, run, from, to, seconds, true);
    }
    case lut::kLinRampTime:
      return startRamp(device, ch, run, currentTarget(device, ch), r.field2Float(), r.field1() / 1000.0, false);
    case lut::kRepeatMark:
      if (executeRepeat(r, run)) return false;
      break;
    case lut::kStatus:
      if (r.field1() != 0 && r.field1() != 2) break;
      device.model().setLiveOutput(ch, r.field1() == 2);
      ++run.index;
      return false;
    case lut::kWait:
      if (r.field1() == 0) {
        run.wait = Wait::Forever;
        return true;
      }
      if (r.field1() != 1 || r.field2() < 0) break;
      // Even 0 ms blocks until the next step, where the time is first counted.
      run.wait = Wait::Time;
      run.waitLeft = r.field2() / 1000.0;
      return true;
    case lut::kSetFloat:
    case lut::kSetInt:
      if (setParameter(device, ch, r, run)) return false;
      break;
    case lut::kTillTempStable:
      run.wait = Wait::Stable;
      return true;
    case lut::kSetTargetInst:
      if (r.field2() < 0 || r.field2() > 255) break;
      run.targetInstance = static_cast<unsigned>(r.field2());
      ++run.index;
      return false;
    case lut::kEof:
      if (run.subTable) break;  // the sub-table has no end
      run.executing = false;
      return false;
    default:
      fail(device, ch, run, kLutErrorUnknownInstruction);
      return false;
  }
  fail(device, ch, run, kLutErrorMisuse);
  return false;
}

// REPEAT_MARK; false on misuse.
bool LookupTables::executeRepeat(const LutRecord& r, Run& run) {
  if (r.field1() == lut::kStart) {
    if (run.inRepeat || run.repetitions < 0) return false;
    if (run.repetitions == 0) {  // skip the field
      for (std::size_t k = run.index + 1; k < memory_.end(); ++k) {
        const LutRecord& e = memory_.record(k);
        if (e.instruction() == lut::kRepeatMark && e.field1() == lut::kEnd) {
          run.index = k + 1;
          return true;
        }
      }
      return false;
    }
    run.inRepeat = true;
    run.repeatStart = run.index + 1;
    run.repeatsLeft = run.repetitions;
    ++run.index;
    return true;
  }
  if (r.field1() != lut::kEnd || !run.inRepeat) return false;
  // Repetitions count all passes: 3 drops to 2 and then 1, jumping back each time, then reaches 0
  // and leaves, so the field runs three times.
  if (--run.repeatsLeft > 0) {
    run.index = run.repeatStart;
  } else {
    run.inRepeat = false;
    ++run.index;
  }
  return true;
}

// SET_FLOAT / SET_INT: field 1 is the ZrCom number, written like a "VS" of that type to the
// target instance; false when there is no such writable value or the value is refused.
bool LookupTables::setParameter(Device& device, unsigned ch, const LutRecord& r, Run& run) {
  if (r.field1() > 0xFFFF) return false;
  const ZrComDef* z = findZrComParameter(static_cast<std::uint16_t>(r.field1()));
  if (!z) return false;
  const ParDef* def = findServiceParameter(z->serviceId);
  // word1 is handed on as raw bits, so the types must match: the bits of 1.0f read as an integer
  // are 1065353216.
  const ParType wanted = r.instruction() == lut::kSetFloat ? ParType::Float : ParType::Int;
  if (!def || def->type != wanted) return false;
  const unsigned instance = run.targetInstance != 0 ? run.targetInstance : ch;
  if (writeParameter(device, z->serviceId, instance, r.word1) != ParStatus::Ok) return false;
  ++run.index;
  return true;
}

bool LookupTables::startRamp(Device& device, unsigned ch, Run& run, double from, double to, double seconds, bool sine) {
  const ParDef* target = findServiceParameter(pid::kTargetTemp);
  // NaN needs the isfinite test, as it would slip through both comparisons.
  if (!std::isfinite(to) || to < target->min || to > target->max) {
    fail(device, ch, run, kLutErrorMisuse);
    return false;
  }
  if (seconds <= 0.0 || from == to) {
    device.parameters().set(pid::kTargetTemp, ch, to);
    ++run.index;
    return false;
  }
  device.parameters().set(pid::kTargetTemp, ch, from);
  run.wait = Wait::Ramp;
  run.sine = sine;
  run.rampFrom = from;
  run.rampTo = to;
  run.rampSeconds = seconds;
  run.rampElapsed = 0.0;
  return true;
}

// The index stays on the failing record, so the publish at the end of step reports where the run
// stopped.
void LookupTables::fail(Device& device, unsigned ch, Run& run, int error) {
  run.executing = false;
  device.model().raiseError(error, ch, lutvalue::kStatus);
}

}  // namespace vkc::sim
