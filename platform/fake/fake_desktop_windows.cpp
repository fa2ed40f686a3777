#include "platform/fake/fake_desktop_windows.h"

#include <algorithm>

namespace platform {
namespace {
Error gone() { return {ErrorKind::NotFound, "no such window"}; }
}  // namespace

void FakeDesktopWindows::add_window(const WindowInfo& window) {
  std::lock_guard lock(mutex_);
  if (auto* existing = find_locked(window.handle)) {
    *existing = window;
  } else {
    windows_.push_back(window);
  }
}

void FakeDesktopWindows::remove_window(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [&](const WindowInfo& w) { return w.handle == handle; });
}

void FakeDesktopWindows::update_window(const WindowInfo& window) { add_window(window); }

void FakeDesktopWindows::set_foreground(std::optional<std::uint64_t> handle) {
  std::lock_guard lock(mutex_);
  foreground_ = handle;
}

void FakeDesktopWindows::set_icon(std::uint64_t handle, WindowIcon icon) {
  std::lock_guard lock(mutex_);
  icons_[handle] = std::move(icon);
}

void FakeDesktopWindows::fail_listing(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  listing_failure_ = std::move(message);
}

std::vector<FakeDesktopWindows::Call> FakeDesktopWindows::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::optional<WindowInfo> FakeDesktopWindows::find(std::uint64_t handle) const {
  std::lock_guard lock(mutex_);
  for (const auto& w : windows_) {
    if (w.handle == handle) return w;
  }
  return std::nullopt;
}

Result<std::vector<WindowInfo>> FakeDesktopWindows::windows() {
  std::lock_guard lock(mutex_);
  if (listing_failure_) return fail(ErrorKind::Failed, *listing_failure_);
  return windows_;
}

std::optional<WindowInfo> FakeDesktopWindows::window(std::uint64_t handle) { return find(handle); }

void FakeDesktopWindows::set_window_manager_name(std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  window_manager_name_ = std::move(name);
}

std::optional<std::string> FakeDesktopWindows::window_manager_name() {
  std::lock_guard lock(mutex_);
  return window_manager_name_;
}

std::optional<std::uint64_t> FakeDesktopWindows::foreground() {
  std::lock_guard lock(mutex_);
  return foreground_;
}

std::optional<WindowIcon> FakeDesktopWindows::icon(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  auto it = icons_.find(handle);
  if (it == icons_.end()) return std::nullopt;
  return it->second;
}

Result<void> FakeDesktopWindows::show(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  auto* w = find_locked(handle);
  if (w == nullptr) return tl::unexpected(gone());
  w->visible = true;
  calls_.push_back({"show", handle, {}});
  return {};
}

Result<void> FakeDesktopWindows::restore(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  auto* w = find_locked(handle);
  if (w == nullptr) return tl::unexpected(gone());
  w->minimized = false;
  w->maximized = false;
  w->visible = true;
  calls_.push_back({"restore", handle, {}});
  return {};
}

Result<void> FakeDesktopWindows::maximize(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  auto* w = find_locked(handle);
  if (w == nullptr) return tl::unexpected(gone());
  w->maximized = true;
  calls_.push_back({"maximize", handle, {}});
  return {};
}

Result<void> FakeDesktopWindows::set_outer_rect(std::uint64_t handle, const WindowRect& rect) {
  std::lock_guard lock(mutex_);
  auto* w = find_locked(handle);
  if (w == nullptr) return tl::unexpected(gone());
  w->rect = rect;
  calls_.push_back({"move", handle, rect});
  return {};
}

Result<void> FakeDesktopWindows::activate(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  auto* w = find_locked(handle);
  if (w == nullptr) return tl::unexpected(gone());
  foreground_ = handle;
  calls_.push_back({"activate", handle, {}});
  return {};
}

WindowInfo* FakeDesktopWindows::find_locked(std::uint64_t handle) {
  for (auto& w : windows_) {
    if (w.handle == handle) return &w;
  }
  return nullptr;
}

}  // namespace platform
