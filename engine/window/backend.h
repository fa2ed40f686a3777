#pragma once
// The platform side of WindowPlugin: something that lists monitors, opens and changes windows and
// reports what happened to them. GlfwWindowBackend talks to the X server; FakeWindowBackend is
// scripted by tests and headless runs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <vulkan/vulkan.h>
#include <glm/glm.hpp>
#include <tl/expected.hpp>

#include "engine/input/key_code.h"
#include "engine/input/mouse.h"
#include "engine/window/window.h"

namespace engine::window {

/// A failed platform operation with its display text.
struct WindowError {
  enum class Kind { NoDisplay, BackendInUse, CreateFailed, UnknownWindow, NoVulkan, SurfaceFailed };
  Kind kind;
  std::string text;
};

/// The backend's own names for its windows and monitors; never reused within one backend.
using BackendWindowId = std::uint64_t;
using BackendMonitorId = std::uint64_t;

struct MonitorInfo {
  BackendMonitorId id = 0;
  Monitor monitor;
  bool primary = false;
};

/// A window's settings with the monitors already resolved by the plugin.
struct WindowSpec {
  Window window;
  SystemCursorIcon cursor_icon = SystemCursorIcon::Default;
  /// The monitor to centre on (WindowPosition::Centered); none: the backend's choice.
  std::optional<BackendMonitorId> center_monitor;
  /// The monitor to cover (WindowMode::BorderlessFullscreen); none falls back to windowed.
  std::optional<BackendMonitorId> fullscreen_monitor;
};

/// Which parts of a WindowSpec changed since the backend last saw it.
enum WindowChange : std::uint32_t {
  ChangeTitle = 1u << 0,
  ChangeSize = 1u << 1,
  ChangePosition = 1u << 2,
  ChangeMode = 1u << 3,
  ChangeDecorations = 1u << 4,
  ChangeResizable = 1u << 5,
  ChangeVisible = 1u << 6,
  ChangeLevel = 1u << 7,
  ChangeCursorOptions = 1u << 8,
  ChangeCursorIcon = 1u << 9,
  ChangeCursorPosition = 1u << 10,
  ChangeFocus = 1u << 11,
};

namespace backend_event {
struct MonitorsChanged {};
struct CloseRequested {
  BackendWindowId window;
};
/// Client area size in physical pixels.
struct Resized {
  BackendWindowId window;
  glm::uvec2 size{0};
};
struct Moved {
  BackendWindowId window;
  glm::ivec2 position{0};
};
struct Focused {
  BackendWindowId window;
  bool focused = false;
};
struct ScaleFactorChanged {
  BackendWindowId window;
  float scale_factor = 1.0f;
};
/// Physical pixels from the client area's top-left corner.
struct CursorMoved {
  BackendWindowId window;
  glm::dvec2 position{0.0};
};
struct CursorEntered {
  BackendWindowId window;
};
struct CursorLeft {
  BackendWindowId window;
};
struct Key {
  BackendWindowId window;
  input::KeyCode key;
  bool pressed = false;
  bool repeat = false;
  std::optional<std::uint8_t> modifiers;  // input::KeyModifier bits
  std::uint32_t native_code = 0;          // the platform's number of the key; 0: none
  bool focus_release = false;             // made up as the window lost the keyboard
  char32_t text = 0;                      // the character it typed; 0: none
};
struct MouseButton {
  BackendWindowId window;
  input::MouseButton button;
  bool pressed = false;
};
/// Relative pointer motion in physical pixels, y down, also while the cursor is locked.
struct MouseMotion {
  glm::dvec2 delta{0.0};
};
struct Scroll {
  BackendWindowId window;
  input::MouseScrollUnit unit = input::MouseScrollUnit::Line;
  glm::vec2 delta{0.0f};
};
struct Character {
  BackendWindowId window;
  char32_t character = 0;
};
/// The window's contents were lost (uncovered, shown again) and must be drawn anew.
struct Exposed {
  BackendWindowId window;
};
}  // namespace backend_event

using BackendEvent =
    std::variant<backend_event::MonitorsChanged, backend_event::CloseRequested,
                 backend_event::Resized, backend_event::Moved, backend_event::Focused,
                 backend_event::ScaleFactorChanged, backend_event::CursorMoved,
                 backend_event::CursorEntered, backend_event::CursorLeft, backend_event::Key,
                 backend_event::MouseButton, backend_event::MouseMotion, backend_event::Scroll,
                 backend_event::Character, backend_event::Exposed>;

/// One platform. Every call comes from the thread that runs the app, but for wake().
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  virtual std::string name() const = 0;
  /// The monitors now, primary or not, in the platform's order.
  virtual std::vector<MonitorInfo> monitors() = 0;

  virtual tl::expected<BackendWindowId, WindowError> create_window(const WindowSpec& spec) = 0;
  /// Applies the parts of `spec` named by `changes` (WindowChange bits).
  virtual void update_window(BackendWindowId id, const WindowSpec& spec, std::uint32_t changes) = 0;
  virtual void destroy_window(BackendWindowId id) = 0;

  /// Everything that happened since the last call, in order.
  virtual std::vector<BackendEvent> poll_events() = 0;
  /// Sleeps until the platform has an event for poll_events, wake() is called or `deadline`
  /// passes; returns at once when an event is already waiting.
  virtual void wait_events(std::chrono::steady_clock::time_point deadline) = 0;
  /// A callable that ends a wait_events early, from any thread; it does nothing once the
  /// backend is gone.
  virtual std::function<void()> waker() = 0;

  /// The size of the window's drawable area in pixels (what a swapchain must match).
  virtual std::optional<glm::uvec2> framebuffer_size(BackendWindowId id) const = 0;
  /// Instance extensions a Vulkan instance needs for this backend's surfaces.
  virtual std::vector<std::string> vulkan_instance_extensions() const = 0;
  virtual tl::expected<VkSurfaceKHR, WindowError> create_vulkan_surface(BackendWindowId id,
                                                                        VkInstance instance) = 0;
  /// The platform's own handle (a GLFWwindow* for GLFW), for libraries that need it; null when
  /// there is none.
  virtual void* native_handle(BackendWindowId id) const = 0;

  /// The desktop's clipboard as UTF-8 text; empty when it holds no text.
  virtual std::string clipboard_text() = 0;
  virtual void set_clipboard_text(const std::string& text) = 0;
};

}  // namespace engine::window
