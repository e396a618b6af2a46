#pragma once
// Long file work (reading, splitting and indexing a 16 MiB configuration file, writing one back)
// runs on a worker thread, so the window never stands still for it: the caller waits in a
// nested event loop, as for a message box, and gets the result once the work is done. The work
// gets plain data and gives plain data back; it touches no control and no model. Whatever uses
// the result (filling the inputs, the report) runs afterwards on the event thread, in one go.
//
// Without an application object (a test or tool with no event loop) the caller simply waits.
// When the wait ends early (the program is closing, or stop()), the work is told to stop and
// is waited for; it stops at its next check, before it changes any file.

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace vkc {

class FileWork {
 public:
  FileWork() = default;
  ~FileWork() { stop(); }
  FileWork(const FileWork&) = delete;
  FileWork& operator=(const FileWork&) = delete;

  // Work is running (its caller waits for it).
  bool running() const { return running_; }
  // Tells running work to stop and ends its wait.
  void stop() {
    if (stop_) stop_->store(true);
    if (loop_) loop_->quit();
  }

  // Tests hold work on its worker thread, to act while it runs: every run started from now on
  // first calls `hook` there (none: the work starts at once).
  static void setWorkerStartHook(std::function<void()> hook) { workerStartHook() = std::move(hook); }

  struct Outcome {
    bool stopped = false;  // the wait ended before the work was done: it was told to stop
  };

  // Runs `work(stopFlag)` on a worker thread and returns once it is done. `result` receives the
  // work's result (also of work that was told to stop: it says itself what it left undone).
  template <typename Result>
  Outcome run(std::function<Result(const std::atomic<bool>& stop)> work, Result& result) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const bool served = QCoreApplication::instance() != nullptr;
    std::optional<QEventLoop> loop;
    if (served) loop.emplace();
    QEventLoop* quit = served ? &*loop : nullptr;
    running_ = true;
    stop_ = stop;
    loop_ = quit;
    std::promise<Result> promise;
    std::future<Result> done = promise.get_future();
    std::thread worker([&work, &promise, quit, stop, hook = workerStartHook()] {
      if (hook) hook();
      try {
        promise.set_value(work(*stop));
      } catch (...) {
        promise.set_exception(std::current_exception());
      }
      // Queued to the event thread once the result is there; the loop outlives this thread.
      if (quit) QMetaObject::invokeMethod(quit, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!served) {
      done.wait();
    } else if (!ready(done)) {
      loop->exec();
    }
    Outcome outcome;
    if (!ready(done)) {
      outcome.stopped = true;
      stop->store(true);
    }
    worker.join();
    loop_ = nullptr;
    stop_.reset();
    running_ = false;
    result = done.get();
    return outcome;
  }

 private:
  static std::function<void()>& workerStartHook() {
    static std::function<void()> hook;
    return hook;
  }

  template <typename Result>
  static bool ready(const std::future<Result>& future) {
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  bool running_ = false;
  std::shared_ptr<std::atomic<bool>> stop_;
  QEventLoop* loop_ = nullptr;
};

}  // namespace vkc
