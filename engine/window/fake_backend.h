#pragma once
// FakeWindowBackend: a desktop in memory. A test adds and removes monitors, pushes platform events
// and looks at the windows the plugin opened; headless runs use it with no monitors at all. It
// behaves like a window manager that grants every request: a centred window lands in the middle of
// its monitor, a borderless full-screen window covers its monitor, and both moves are reported
// back as events at the next poll, as the real platform does.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/window/backend.h"

namespace engine::window {

class FakeWindowBackend : public WindowBackend {
 public:
  /// One open window as the fake desktop sees it.
  struct FakeWindow {
    WindowSpec spec;
    glm::ivec2 position{0};
    glm::uvec2 size{0};
    bool fullscreen = false;
    /// Every update_window change mask received, in order.
    std::vector<std::uint32_t> updates;
  };

  // ---- scripting ----

  BackendMonitorId add_monitor(Monitor monitor, bool primary = false);
  void update_monitor(BackendMonitorId id, Monitor monitor);
  void remove_monitor(BackendMonitorId id);
  /// Delivered at the next poll, after what the fake itself queued; ends a wait_events. Any
  /// thread may push while the app runs on another.
  void push_event(BackendEvent event);
  /// The next create_window fails with this text.
  void fail_next_create(std::string text) { fail_next_create_ = std::move(text); }

  // ---- observing ----

  const FakeWindow* window(BackendWindowId id) const;
  std::vector<BackendWindowId> open_windows() const;
  /// The single open window, or null when there are none or several.
  const FakeWindow* only_window() const;

  // ---- WindowBackend ----

  std::string name() const override { return "fake"; }
  std::vector<MonitorInfo> monitors() override { return monitors_; }
  tl::expected<BackendWindowId, WindowError> create_window(const WindowSpec& spec) override;
  void update_window(BackendWindowId id, const WindowSpec& spec, std::uint32_t changes) override;
  void destroy_window(BackendWindowId id) override;
  std::vector<BackendEvent> poll_events() override;
  void wait_events(std::chrono::steady_clock::time_point deadline) override;
  std::function<void()> waker() override;
  std::optional<glm::uvec2> framebuffer_size(BackendWindowId id) const override;
  std::vector<std::string> vulkan_instance_extensions() const override { return {}; }
  tl::expected<VkSurfaceKHR, WindowError> create_vulkan_surface(BackendWindowId id,
                                                                VkInstance instance) override;
  void* native_handle(BackendWindowId) const override { return nullptr; }
  std::string clipboard_text() override { return clipboard_; }
  void set_clipboard_text(const std::string& text) override { clipboard_ = text; }

 private:
  const MonitorInfo* find_monitor(std::optional<BackendMonitorId> id) const;
  void place(BackendWindowId id, FakeWindow& w, bool report);

  std::vector<MonitorInfo> monitors_;
  std::map<BackendWindowId, FakeWindow> windows_;
  // The queue and the wake flag, shared with pushing threads and the wakers handed out.
  struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<BackendEvent> events;
    bool woken = false;
  };
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  std::optional<std::string> fail_next_create_;
  std::string clipboard_;
  BackendMonitorId next_monitor_ = 1;
  BackendWindowId next_window_ = 1;
};

}  // namespace engine::window
