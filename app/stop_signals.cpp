/*
 * The handler is a plain function without an object, so it finds the pipe through a file-wide
 * descriptor, which is set before the handlers are installed and cleared only after the previous
 * ones are back.
 */
#include "app/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace vkc {
namespace {

volatile std::sig_atomic_t writeEnd = -1;

extern "C" void forwardSignal(int signalNumber) {
  // write may change errno, which the interrupted code may be about to check.
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // A full pipe already holds a stop request; losing this byte loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> stop) : stop_(std::move(stop)) {
  // Non-blocking at both ends: a full pipe cannot hang the handler, and the read loop ends once
  // the pipe is empty.
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the stop signals");
  writeEnd = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::readSignal);
  struct sigaction action {};
  action.sa_handler = forwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &previousTerm_);
  ::sigaction(SIGINT, &action, &previousInt_);
}

StopSignals::~StopSignals() {
  ::sigaction(SIGTERM, &previousTerm_, nullptr);
  ::sigaction(SIGINT, &previousInt_, nullptr);
  writeEnd = -1;
  notifier_.reset();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void StopSignals::readSignal() {
  unsigned char byte = 0;
  // The first signal wins: 2 then 15 in the pipe gives 2, and the rest is drained.
  int signalNumber = 0;
  while (::read(pipe_[0], &byte, 1) == 1) signalNumber = signalNumber ? signalNumber : byte;
  if (signalNumber == 0 || stopped_) return;
  stopped_ = true;
  stop_(signalNumber);
}

}  // namespace vkc
