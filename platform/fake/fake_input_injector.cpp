#include "platform/fake/fake_input_injector.h"

#include <utility>

namespace platform {

void FakeInputInjector::set_virtual_desktop(VirtualDesktop desktop) {
  std::lock_guard lock(mutex_);
  desktop_ = desktop;
}

void FakeInputInjector::add_window(std::uint64_t handle, WindowIdentity identity) {
  std::lock_guard lock(mutex_);
  windows_[handle] = std::move(identity);
}

void FakeInputInjector::remove_window(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  windows_.erase(handle);
}

void FakeInputInjector::set_failing(bool failing) {
  std::lock_guard lock(mutex_);
  failing_ = failing;
}

void FakeInputInjector::set_pointer_position(std::optional<DesktopPoint> position) {
  std::lock_guard lock(mutex_);
  pointer_ = position;
}

Result<DesktopPoint> FakeInputInjector::pointer_position() {
  std::lock_guard lock(mutex_);
  if (!pointer_) return fail(ErrorKind::NotFound, "no pointer position");
  return *pointer_;
}

void FakeInputInjector::set_keys_held_again(bool held_again) {
  std::lock_guard lock(mutex_);
  keys_held_again_ = held_again;
}

bool FakeInputInjector::held_again(std::uint8_t) {
  std::lock_guard lock(mutex_);
  return keys_held_again_;
}

std::vector<FakeInputInjector::Record> FakeInputInjector::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void FakeInputInjector::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

Result<VirtualDesktop> FakeInputInjector::virtual_desktop() {
  std::lock_guard lock(mutex_);
  return desktop_;
}

Result<void> FakeInputInjector::send(const InputEvent& event) {
  std::lock_guard lock(mutex_);
  if (failing_) return fail(ErrorKind::Refused, "injection refused");
  records_.push_back({std::nullopt, event});
  if (event.kind == InputEvent::Kind::MoveTo) pointer_ = DesktopPoint{event.x, event.y};
  return {};
}

Result<void> FakeInputInjector::post_to_window(std::uint64_t window, const InputEvent& event) {
  std::lock_guard lock(mutex_);
  if (failing_) return fail(ErrorKind::Refused, "injection refused");
  if (!windows_.contains(window)) return fail(ErrorKind::NotFound, "no such window");
  records_.push_back({window, event});
  return {};
}

Result<WindowIdentity> FakeInputInjector::window_identity(std::uint64_t window) {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(window);
  if (it == windows_.end()) return fail(ErrorKind::NotFound, "no such window");
  return it->second;
}

}  // namespace platform
