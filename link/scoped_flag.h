#pragma once
// A flag that is true for the lifetime of the object and false once it ends, however the scope
// is left (a return, an exception): the request layer marks its request outstanding with it,
// the remote server and the firmware download a step under way.

namespace vkc {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace vkc
