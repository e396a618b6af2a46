#include "sim/controller.h"

#include <cmath>

namespace vkc::sim {
namespace {

// Start character, address, sequence number, CRC and carriage return around a payload.
constexpr std::size_t kFrameOverhead = 12;

}  // namespace

// Faults draw from their own generator, so turning on a fault probability does not shift the
// random sequence seeded for the device.
Controller::Controller(ControllerOptions options)
    : device_(options.seed),
      faultRng_(options.seed ^ 0x9E3779B9u),
      manual_(options.manualClock),
      start_(std::chrono::steady_clock::now()),
      timeScale_(options.timeScale) {
  registerAllModules(dispatcher_);
}

void Controller::useManualClock() {
  if (manual_) return;
  // Read before manual_ is set, because now() would then return the old manualNow_; this way time
  // carries on without a jump.
  manualNow_ = now();
  manual_ = true;
}

void Controller::advance(std::chrono::milliseconds delta) {
  if (!manual_) useManualClock();
  manualNow_ += std::chrono::duration_cast<SimTime>(delta);
  sync();
}

SimTime Controller::now() const {
  if (manual_) return manualNow_;
  const auto wall = std::chrono::duration_cast<SimTime>(std::chrono::steady_clock::now() - start_);
  if (timeScale_ == 1.0) return wall;
  return SimTime(static_cast<SimTime::rep>(static_cast<double>(wall.count()) * timeScale_));
}

std::chrono::microseconds Controller::wallTimeUntil(SimTime due) const {
  const SimTime left = due - now();
  if (left <= SimTime(0)) return std::chrono::microseconds(0);
  // Wall time does not move a manual clock, so there the remaining device time is returned
  // unscaled.
  if (manual_ || timeScale_ == 1.0) return left;
  // Rounded up, so a wait never ends before the time it waits for.
  return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(
      std::ceil(static_cast<double>(left.count()) / timeScale_)));
}

void Controller::sync() { device_.advanceTo(now()); }

void Controller::setVersion(std::uint16_t v) {
  device_.identity().version = v;
  device_.syncIdentity();
}

void Controller::setBuild(std::uint16_t b) {
  device_.identity().build = b;
  device_.syncIdentity();
}

void Controller::setInitialSpeed(std::uint32_t speed) {
  device_.identity().initialSpeed = speed;
  device_.setSerialSpeed(speed);
}

std::optional<double> Controller::parameter(std::uint32_t id, unsigned instance) {
  sync();
  std::uint32_t word = 0;
  if (device_.parameters().read(id, instance, word) != ParStatus::Ok) return std::nullopt;
  return ParameterStore::fromWord(*findServiceParameter(id), word);
}

bool Controller::setParameter(std::uint32_t id, unsigned instance, double value) {
  sync();
  const ParDef* def = findServiceParameter(id);
  if (!def || instance < 1 || instance > def->instances()) return false;
  device_.parameters().set(id, instance, value);
  return true;
}

DeviceStatus Controller::status() {
  sync();
  return device_.status();
}

void Controller::rebootNow() {
  sync();
  device_.rebootNow(now());
  // A half-received request is lost with the reboot, but replies already queued still go out when
  // due.
  assembler_.reset();
}

bool Controller::rebooting() {
  sync();
  return device_.silent();
}

void Controller::connectionOpened() {
  assembler_.reset();
  output_.clear();
  // Makes disconnectAfter count per connection, while requests_ runs on across connections.
  connectionRequests_ = 0;
  disconnect_ = false;
}

bool Controller::chance(double probability) {
  // Returns without a draw, so an unused fault leaves the generator untouched.
  if (probability <= 0.0) return false;
  std::uniform_real_distribution<double> d(0.0, 1.0);
  return d(faultRng_) < probability;
}

void Controller::receive(std::string_view bytes) {
  sync();
  for (char b : bytes) {
    // Tested for each byte, since a request earlier in the same chunk may have silenced the
    // device.
    if (device_.silent()) {
      assembler_.reset();  // a rebooting device hears nothing
      continue;
    }
    if (assembler_.feed(b)) handle(assembler_.request());
  }
}

void Controller::handle(const Request& request) {
  const bool forUs = request.address == device_.address() || (request.isBroadcast() && !request.isQuery());
  if (!forUs) return;
  if (logger_) {
    logger_('<', buildRequest(request.start, request.address, request.sequence, request.payload));
  }
  // Counted ahead of the faults, so lost requests count too: dropEveryNth = 3 hits requests 3, 6
  // and 9.
  ++requests_;
  ++connectionRequests_;
  // With disconnectAfter = 3 the third request on a connection ends it and is not carried out.
  if (faults_.disconnectAfter != 0 && connectionRequests_ >= faults_.disconnectAfter) {
    disconnect_ = true;
    if (logger_) logger_('!', "disconnect");
    return;
  }
  if ((faults_.dropEveryNth != 0 && requests_ % faults_.dropEveryNth == 0) || chance(faults_.dropProbability)) {
    if (logger_) logger_('!', "request lost");
    return;
  }
  const ArmedFault* armed = armedHit(request);
  const FaultKind armedKind = armed ? armed->kind : FaultKind::NoAnswer;
  if (armed && armedKind == FaultKind::Disconnect) {
    disconnect_ = true;
    if (logger_) logger_('!', "disconnect");
    return;
  }
  if (armed && armedKind == FaultKind::NoAnswer) {
    if (logger_) logger_('!', "request lost");
    return;
  }
  if (armed && armedKind == FaultKind::Reboot) {
    if (logger_) logger_('!', "reboot");
    rebootNow();
    return;
  }
  // Taken from the request, so one that changes the device's address is still answered under the
  // old one.
  const std::uint8_t replyAddress = request.address;
  const std::uint32_t lineSpeed = device_.serialSpeed();  // a speed change applies after its own answer
  // An injected error skips the handler, so the request has no effect; a bad CRC or a late answer
  // is applied after the handler has run.
  Answer answer = armed && armedKind == FaultKind::ErrorAnswer ? Answer::error(armed->errorCode) : answerFor(request);
  if (request.isBroadcast()) return;  // sets to everybody are taken silently

  std::string bytes;
  switch (answer.kind) {
    case Answer::Kind::None: return;
    case Answer::Kind::Ack: bytes = buildAck(replyAddress, request.sequence, request.crc); break;
    case Answer::Kind::Data: bytes = buildReply(replyAddress, request.sequence, answer.data); break;
    case Answer::Kind::Error: bytes = buildReply(replyAddress, request.sequence, std::string("+").append(hex2(answer.code))); break;
  }
  if ((faults_.badCrcEveryNth != 0 && requests_ % faults_.badCrcEveryNth == 0) || chance(faults_.badCrcProbability) ||
      (armed && armedKind == FaultKind::BadCrc)) {
    // Corrupt the last CRC digit (keeps it a hex digit).
    char& digit = bytes[bytes.size() - 2];
    digit = digit == '0' ? '1' : '0';
  }
  SimTime due = now() + std::chrono::duration_cast<SimTime>(faults_.replyDelay) + answer.delay;
  if (armed && armedKind == FaultKind::LateAnswer) due += std::chrono::duration_cast<SimTime>(armed->lateBy);
  if (wireTime_ && lineSpeed > 0) {
    // The overhead is added for the request only, as bytes is already framed. Example: a 3-byte
    // payload and a 20-byte reply give 350 bits, which is 6076 microseconds at 57600.
    const std::uint64_t bits = 10u * (kFrameOverhead + request.payload.size() + bytes.size());
    due += SimTime{static_cast<SimTime::rep>(bits * 1000000u / lineSpeed)};
  }
  queue(std::move(bytes), due);
}

const ArmedFault* Controller::armedHit(const Request& request) {
  if (!faults_.armed) return nullptr;
  ArmedFault& fault = *faults_.armed;
  // An armed reboot strikes once; the other kinds go on hitting later matches.
  if (fault.kind == FaultKind::Reboot && fault.hits > 0) return nullptr;
  if (!request.payload.starts_with(fault.prefix)) return nullptr;
  // Only matching requests use up the skips: with skip = 2 the third match is the first hit.
  if (fault.skip > 0) {
    --fault.skip;
    return nullptr;
  }
  ++fault.hits;
  return &fault;
}

Answer Controller::answerFor(const Request& request) {
  if (!faults_.errorPrefix.empty() && request.payload.starts_with(faults_.errorPrefix)) {
    return Answer::error(faults_.errorCode);
  }
  const Dispatcher::Command* command = dispatcher_.find(request.payload);
  if (!command) return Answer::error(err::kUnknownCommand);
  RequestContext ctx{device_, now()};
  return command->handler(ctx, request);
}

void Controller::queue(std::string bytes, SimTime due) {
  if (logger_) logger_('>', bytes);
  if (faults_.trickle <= std::chrono::milliseconds(0)) {
    output_.push_back({due, std::move(bytes)});
    return;
  }
  // One byte after the other on the line: an answer starts only after the last byte queued.
  const SimTime gap = std::chrono::duration_cast<SimTime>(faults_.trickle);
  SimTime at = output_.empty() ? due : std::max(due, output_.back().due + gap);
  for (const char byte : bytes) {
    output_.push_back({at, std::string(1, byte)});
    at += gap;
  }
}

std::string Controller::takeOutput() {
  sync();
  std::string out;
  const SimTime t = now();
  // Only the front is tested, so a late reply also holds back those behind it and the answers keep
  // their request order.
  while (!output_.empty() && output_.front().due <= t) {
    out += output_.front().bytes;
    output_.pop_front();
  }
  return out;
}

std::optional<SimTime> Controller::nextOutputDue() const {
  if (output_.empty()) return std::nullopt;
  return output_.front().due;
}

}  // namespace vkc::sim
