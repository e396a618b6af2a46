#pragma once
// Whether device work occupies the event thread: the communication cycle, or a remote request
// answered between two cycles. A message box inside such work runs a nested event loop, which
// can deliver a timer tick or a socket notification; whatever would start device work asks here
// first and leaves it for later, so that device work never nests and never two controller
// requests are outstanding at once.

namespace vkc {

class CycleActivity {
 public:
  bool busy() const { return busy_; }

  // Marks the event thread busy for its lifetime. Only taken when `busy()` was false.
  class Scope {
   public:
    explicit Scope(CycleActivity& activity) : activity_(activity) { activity_.busy_ = true; }
    ~Scope() { activity_.busy_ = false; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    CycleActivity& activity_;
  };

 private:
  bool busy_ = false;
};

}  // namespace vkc
