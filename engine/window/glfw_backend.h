#pragma once
// GlfwWindowBackend: windows and monitors of the X display through GLFW 3.3. GLFW is one per
// process, so at most one of these exists at a time; all calls come from the app's thread.

#include <map>
#include <memory>
#include <mutex>

#include "engine/window/backend.h"
#include "engine/window/x11_key_arrivals.h"

struct GLFWwindow;
struct GLFWcursor;

namespace engine::window {

class GlfwWindowBackend : public WindowBackend {
 public:
  /// Opens the display; fails without one, or while another GlfwWindowBackend lives.
  static tl::expected<std::shared_ptr<GlfwWindowBackend>, WindowError> create();
  ~GlfwWindowBackend() override;
  GlfwWindowBackend(const GlfwWindowBackend&) = delete;
  GlfwWindowBackend& operator=(const GlfwWindowBackend&) = delete;

  std::string name() const override { return "glfw"; }
  std::vector<MonitorInfo> monitors() override;
  tl::expected<BackendWindowId, WindowError> create_window(const WindowSpec& spec) override;
  void update_window(BackendWindowId id, const WindowSpec& spec, std::uint32_t changes) override;
  void destroy_window(BackendWindowId id) override;
  std::vector<BackendEvent> poll_events() override;
  void wait_events(std::chrono::steady_clock::time_point deadline) override;
  std::function<void()> waker() override;
  std::optional<glm::uvec2> framebuffer_size(BackendWindowId id) const override;
  std::vector<std::string> vulkan_instance_extensions() const override;
  tl::expected<VkSurfaceKHR, WindowError> create_vulkan_surface(BackendWindowId id,
                                                                VkInstance instance) override;
  void* native_handle(BackendWindowId id) const override;
  std::string clipboard_text() override;
  void set_clipboard_text(const std::string& text) override;

  /// One GLFW window with what its callbacks need.
  struct Entry {
    GlfwWindowBackend* backend = nullptr;
    BackendWindowId id = 0;
    GLFWwindow* handle = nullptr;
    CursorGrabMode grab = CursorGrabMode::None;
    std::optional<glm::dvec2> last_cursor;
    // Cleared while the window is without the keyboard: the key releases GLFW reports then are
    // its own, made as the focus went.
    bool has_keyboard = true;
    // What each key typed as it arrived (none off X).
    std::unique_ptr<X11KeyArrivals> key_arrivals;
    // The last key press took its character from the watch.
    bool text_settled = false;
    // The X keycode each key last went down with: GLFW names only one of the keycodes of a
    // key (such as AltGr) as it lets the key go on focus loss.
    std::map<int, std::uint32_t> pressed_codes;
    // The keys let go on focus loss, by keycode, until their own release comes.
    std::map<std::uint32_t, input::KeyCode> let_go;
  };
  /// Where the callbacks leave what happened.
  void push(BackendEvent event) { events_.push_back(std::move(event)); }
  /// The character typed goes with the key press reported just before it, when there is one.
  void attach_text(BackendWindowId window, char32_t character);
  /// Reports the releases of keys let go on focus loss, by keycode.
  void push_releases(Entry& entry, const std::vector<std::uint32_t>& released);

 private:
  GlfwWindowBackend() = default;
  Entry* find(BackendWindowId id) const;
  void apply_placement(Entry& entry, const WindowSpec& spec, bool mode_changed);
  void apply_cursor(Entry& entry, const WindowSpec& spec);
  GLFWcursor* cursor_for(SystemCursorIcon icon);

  std::map<BackendWindowId, std::unique_ptr<Entry>> windows_;
  std::map<SystemCursorIcon, GLFWcursor*> cursors_;
  std::vector<BackendEvent> events_;
  BackendWindowId next_window_ = 1;
  // Shared with the wakers handed out, which post to GLFW only while the backend lives.
  struct WakeGate {
    std::mutex mutex;
    bool open = true;
  };
  std::shared_ptr<WakeGate> wake_gate_ = std::make_shared<WakeGate>();
};

}  // namespace engine::window
