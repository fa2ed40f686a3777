#include "engine/window/fake_backend.h"

#include <algorithm>

namespace engine::window {

BackendMonitorId FakeWindowBackend::add_monitor(Monitor monitor, bool primary) {
  const BackendMonitorId id = next_monitor_++;
  if (primary) {
    for (auto& m : monitors_) m.primary = false;
  }
  monitors_.push_back({id, std::move(monitor), primary});
  push_event(backend_event::MonitorsChanged{});
  return id;
}

void FakeWindowBackend::update_monitor(BackendMonitorId id, Monitor monitor) {
  for (auto& m : monitors_) {
    if (m.id == id) m.monitor = std::move(monitor);
  }
  push_event(backend_event::MonitorsChanged{});
}

void FakeWindowBackend::remove_monitor(BackendMonitorId id) {
  std::erase_if(monitors_, [id](const MonitorInfo& m) { return m.id == id; });
  push_event(backend_event::MonitorsChanged{});
}

void FakeWindowBackend::push_event(BackendEvent event) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->events.push_back(std::move(event));
  }
  queue_->changed.notify_all();
}

const FakeWindowBackend::FakeWindow* FakeWindowBackend::window(BackendWindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

std::vector<BackendWindowId> FakeWindowBackend::open_windows() const {
  std::vector<BackendWindowId> out;
  for (const auto& [id, w] : windows_) out.push_back(id);
  return out;
}

const FakeWindowBackend::FakeWindow* FakeWindowBackend::only_window() const {
  return windows_.size() == 1 ? &windows_.begin()->second : nullptr;
}

const MonitorInfo* FakeWindowBackend::find_monitor(std::optional<BackendMonitorId> id) const {
  if (!id) return nullptr;
  for (const auto& m : monitors_) {
    if (m.id == *id) return &m;
  }
  return nullptr;
}

// Puts the window where its settings ask, as a granting window manager would.
void FakeWindowBackend::place(BackendWindowId id, FakeWindow& w, bool report) {
  const glm::ivec2 old_position = w.position;
  const glm::uvec2 old_size = w.size;
  const Window& win = w.spec.window;
  const MonitorInfo* full = win.mode.kind == WindowMode::Kind::BorderlessFullscreen
                                ? find_monitor(w.spec.fullscreen_monitor)
                                : nullptr;
  w.fullscreen = full != nullptr;
  if (full) {
    w.position = full->monitor.physical_position;
    w.size = {full->monitor.physical_width, full->monitor.physical_height};
  } else {
    w.size = {win.resolution.physical_width(), win.resolution.physical_height()};
    if (win.position.kind == WindowPosition::Kind::At) {
      w.position = win.position.position;
    } else if (const MonitorInfo* m = find_monitor(w.spec.center_monitor)) {
      const glm::ivec2 monitor_size(m->monitor.physical_width, m->monitor.physical_height);
      w.position = m->monitor.physical_position + (monitor_size - glm::ivec2(w.size)) / 2;
    }
  }
  if (!report) return;
  if (w.size != old_size) push_event(backend_event::Resized{id, w.size});
  if (w.position != old_position) push_event(backend_event::Moved{id, w.position});
}

tl::expected<BackendWindowId, WindowError> FakeWindowBackend::create_window(
    const WindowSpec& spec) {
  if (fail_next_create_) {
    WindowError error{WindowError::Kind::CreateFailed, *fail_next_create_};
    fail_next_create_.reset();
    return tl::unexpected(std::move(error));
  }
  const BackendWindowId id = next_window_++;
  FakeWindow& w = windows_[id];
  w.spec = spec;
  place(id, w, false);
  // A full-screen or centred window does not get the size or place it asked for: say so.
  if (w.size != glm::uvec2(spec.window.resolution.physical_width(),
                           spec.window.resolution.physical_height())) {
    push_event(backend_event::Resized{id, w.size});
  }
  push_event(backend_event::Moved{id, w.position});
  return id;
}

void FakeWindowBackend::update_window(BackendWindowId id, const WindowSpec& spec,
                                      std::uint32_t changes) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  it->second.spec = spec;
  it->second.updates.push_back(changes);
  if (changes & (ChangeSize | ChangePosition | ChangeMode)) place(id, it->second, true);
}

void FakeWindowBackend::destroy_window(BackendWindowId id) { windows_.erase(id); }

std::vector<BackendEvent> FakeWindowBackend::poll_events() {
  std::vector<BackendEvent> out;
  std::lock_guard lock(queue_->mutex);
  out.swap(queue_->events);
  return out;
}

void FakeWindowBackend::wait_events(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(queue_->mutex);
  queue_->changed.wait_until(lock, deadline,
                             [&] { return !queue_->events.empty() || queue_->woken; });
  queue_->woken = false;
}

std::function<void()> FakeWindowBackend::waker() {
  return [queue = queue_] {
    {
      std::lock_guard lock(queue->mutex);
      queue->woken = true;
    }
    queue->changed.notify_all();
  };
}

std::optional<glm::uvec2> FakeWindowBackend::framebuffer_size(BackendWindowId id) const {
  const FakeWindow* w = window(id);
  if (!w) return std::nullopt;
  return w->size;
}

tl::expected<VkSurfaceKHR, WindowError> FakeWindowBackend::create_vulkan_surface(BackendWindowId,
                                                                                 VkInstance) {
  return tl::unexpected(
      WindowError{WindowError::Kind::NoVulkan, "the fake window backend has no Vulkan surfaces"});
}

}  // namespace engine::window
