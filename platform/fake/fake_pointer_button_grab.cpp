#include "platform/fake/fake_pointer_button_grab.h"

namespace platform {

void FakePointerButtonGrab::refuse(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(error);
}

bool FakePointerButtonGrab::send(const PointerButtonEvent& event) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (!grabbed_ || !handler_) return false;
    handler = handler_;
  }
  handler(event);
  return true;
}

int FakePointerButtonGrab::grab_calls() const {
  std::lock_guard lock(mutex_);
  return grab_calls_;
}

int FakePointerButtonGrab::release_calls() const {
  std::lock_guard lock(mutex_);
  return release_calls_;
}

int FakePointerButtonGrab::keep_alive_calls() const {
  std::lock_guard lock(mutex_);
  return keep_alive_calls_;
}

Result<void> FakePointerButtonGrab::grab(Handler handler) {
  std::lock_guard lock(mutex_);
  ++grab_calls_;
  if (refusal_) return tl::unexpected(*refusal_);
  handler_ = std::move(handler);
  grabbed_ = true;
  return {};
}

void FakePointerButtonGrab::release() {
  std::lock_guard lock(mutex_);
  ++release_calls_;
  handler_ = nullptr;
  grabbed_ = false;
}

bool FakePointerButtonGrab::grabbed() const {
  std::lock_guard lock(mutex_);
  return grabbed_;
}

void FakePointerButtonGrab::keep_alive() {
  std::lock_guard lock(mutex_);
  ++keep_alive_calls_;
}

}  // namespace platform
