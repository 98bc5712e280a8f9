// A Windows handle that closes itself; used inside platform/ only.
#pragma once

#include <windows.h>

namespace vantrel {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& o) noexcept : h_(o.release()) {}
  Handle& operator=(Handle&& o) noexcept {
    reset(o.release());
    return *this;
  }
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  /// Neither null nor INVALID_HANDLE_VALUE, the two ways the system says "no handle".
  bool valid() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
  /// Where a call that makes a handle writes it; the old one is closed first.
  HANDLE* out() {
    reset();
    return &h_;
  }
  HANDLE release() {
    const HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (valid()) ::CloseHandle(h_);
    h_ = h;
  }
  /// Closes the handle now; false when the system reported an error.
  bool close() {
    const HANDLE h = release();
    return !(h && h != INVALID_HANDLE_VALUE) || ::CloseHandle(h);
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace vantrel
