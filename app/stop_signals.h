#pragma once
// SIGTERM and SIGINT stop the tool as closing its window does: the handler only writes the
// signal's number into a pipe (nothing else is safe in a signal handler), and the event loop
// reads it there and asks for the stop, so logs are flushed and closed in order and the exit
// code is 0. A second signal while the stop is under way changes nothing.

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace vkc {

class StopSignals : public QObject {
  Q_OBJECT

 public:
  // `stop` runs on the event thread once, with the signal that asked for it. Only one
  // StopSignals may exist at a time; the handlers it replaced come back when it goes.
  explicit StopSignals(std::function<void(int signalNumber)> stop);
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void readSignal();

  std::function<void(int)> stop_;
  bool stopped_ = false;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
};

}  // namespace vkc
