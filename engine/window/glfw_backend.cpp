#include "engine/window/glfw_backend.h"

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/ecs/log.h"
#include "engine/input/keyboard.h"
#include "engine/window/glfw_keys.h"
#include "engine/window/x11_key_arrivals.h"
#include "engine/window/x11_pointer.h"

// From GLFW's native access, declared here so that Xlib's macros stay out of this file.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace engine::window {
namespace {

std::shared_ptr<spdlog::logger> logger() {
  static const auto log = ecs::module_logger("engine::window::glfw");
  return log;
}

// GLFW is a process-wide library: the one live backend receives its monitor callback, and the
// last error text explains a failed call.
GlfwWindowBackend* g_active = nullptr;
std::string g_last_error;

void on_error(int code, const char* text) {
  g_last_error = text ? text : "";
  logger()->debug("GLFW error {:#x}: {}", code, g_last_error);
}

void on_monitor(GLFWmonitor*, int) {
  if (g_active) g_active->push(backend_event::MonitorsChanged{});
}

using Entry = GlfwWindowBackend::Entry;

Entry* entry_of(GLFWwindow* w) { return static_cast<Entry*>(glfwGetWindowUserPointer(w)); }

void on_close(GLFWwindow* w) {
  glfwSetWindowShouldClose(w, GLFW_FALSE);  // the app decides whether it closes
  if (Entry* e = entry_of(w)) e->backend->push(backend_event::CloseRequested{e->id});
}
void on_size(GLFWwindow* w, int width, int height) {
  if (Entry* e = entry_of(w)) {
    e->backend->push(
        backend_event::Resized{e->id, glm::uvec2(static_cast<unsigned>(std::max(width, 0)),
                                                 static_cast<unsigned>(std::max(height, 0)))});
  }
}
void on_pos(GLFWwindow* w, int x, int y) {
  if (Entry* e = entry_of(w)) e->backend->push(backend_event::Moved{e->id, glm::ivec2(x, y)});
}
void on_focus(GLFWwindow* w, int focused) {
  Entry* e = entry_of(w);
  if (!e) return;
  // GLFW tells of the focus first and then releases the keys it holds down.
  e->has_keyboard = focused == GLFW_TRUE;
  e->backend->push(backend_event::Focused{e->id, focused == GLFW_TRUE});
}
void on_scale(GLFWwindow* w, float x, float) {
  if (Entry* e = entry_of(w)) e->backend->push(backend_event::ScaleFactorChanged{e->id, x});
}
void on_cursor(GLFWwindow* w, double x, double y) {
  Entry* e = entry_of(w);
  if (!e) return;
  if (e->grab == CursorGrabMode::Confined) {
    // GLFW 3.3 cannot confine the cursor; pulling it back on every move comes close.
    int width = 0;
    int height = 0;
    glfwGetWindowSize(w, &width, &height);
    const double cx = std::clamp(x, 0.0, std::max(0.0, width - 1.0));
    const double cy = std::clamp(y, 0.0, std::max(0.0, height - 1.0));
    if (cx != x || cy != y) {
      glfwSetCursorPos(w, cx, cy);
      x = cx;
      y = cy;
    }
  }
  const glm::dvec2 p(x, y);
  if (e->last_cursor) e->backend->push(backend_event::MouseMotion{p - *e->last_cursor});
  e->last_cursor = p;
  e->backend->push(backend_event::CursorMoved{e->id, p});
}
void on_enter(GLFWwindow* w, int entered) {
  Entry* e = entry_of(w);
  if (!e) return;
  if (entered) {
    e->backend->push(backend_event::CursorEntered{e->id});
  } else {
    e->last_cursor.reset();
    e->backend->push(backend_event::CursorLeft{e->id});
  }
}
void on_key(GLFWwindow* w, int key, int scancode, int action, int mods) {
  Entry* e = entry_of(w);
  if (!e) return;
  std::uint8_t held = 0;
  for (const auto& [glfw, bit] : {std::pair{GLFW_MOD_SHIFT, input::ShiftModifier},
                                  {GLFW_MOD_CONTROL, input::ControlModifier},
                                  {GLFW_MOD_ALT, input::AltModifier},
                                  {GLFW_MOD_SUPER, input::SuperModifier}}) {
    if (mods & glfw) held |= bit;
  }
  // GLFW passes the X keycode as the scancode.
  auto native = scancode > 0 ? static_cast<std::uint32_t>(scancode) : 0u;
  const bool focus_release = action == GLFW_RELEASE && !e->has_keyboard;
  if (action == GLFW_PRESS && native != 0) e->pressed_codes[key] = native;
  if (focus_release) {
    if (const auto code = e->pressed_codes.find(key); code != e->pressed_codes.end()) {
      native = code->second;
    }
  }
  backend_event::Key event{e->id,
                           detail::key_from_glfw(key, scancode),
                           action != GLFW_RELEASE,
                           action == GLFW_REPEAT,
                           held,
                           native,
                           focus_release};
  // What the key typed as it arrived; GLFW's own character, read later, is kept for a key the
  // watch missed.
  e->text_settled = false;
  if (event.pressed && native != 0 && e->key_arrivals) {
    std::vector<std::uint32_t> released;
    const auto typed = e->key_arrivals->take(native, released);
    e->backend->push_releases(*e, released);
    if (typed) {
      event.text = *typed;
      e->text_settled = true;
    }
  }
  if (native != 0 && e->key_arrivals) {
    if (focus_release) {
      e->let_go[native] = event.key;
      e->key_arrivals->let_go_on_focus_loss(native);
    } else {
      e->let_go.erase(native);
    }
  }
  e->backend->push(event);
}
void on_char(GLFWwindow* w, unsigned int codepoint) {
  if (Entry* e = entry_of(w)) {
    if (!e->text_settled) e->backend->attach_text(e->id, static_cast<char32_t>(codepoint));
    e->backend->push(backend_event::Character{e->id, static_cast<char32_t>(codepoint)});
  }
}
void on_refresh(GLFWwindow* w) {
  if (Entry* e = entry_of(w)) e->backend->push(backend_event::Exposed{e->id});
}
void on_button(GLFWwindow* w, int button, int action, int) {
  if (Entry* e = entry_of(w)) {
    // GLFW passes over a pointer move onto the point it last warped the pointer to (the centre,
    // after the cursor was locked): a press there must not act where the pointer was before.
    if (e->grab != CursorGrabMode::Locked) {
      glm::dvec2 p(0.0);
      glfwGetCursorPos(w, &p.x, &p.y);
      if (!e->last_cursor || *e->last_cursor != p) on_cursor(w, p.x, p.y);
    }
    e->backend->push(
        backend_event::MouseButton{e->id, detail::button_from_glfw(button), action == GLFW_PRESS});
  }
}
void on_scroll(GLFWwindow* w, double x, double y) {
  // X11 reports wheel notches: one step per line.
  if (Entry* e = entry_of(w)) {
    e->backend->push(
        backend_event::Scroll{e->id, input::MouseScrollUnit::Line,
                              glm::vec2(static_cast<float>(x), static_cast<float>(y))});
  }
}

BackendMonitorId monitor_id(GLFWmonitor* m) {
  // Ids live in the monitor's user pointer, so a monitor keeps its id while it stays connected
  // and a reconnected one counts as new.
  static BackendMonitorId next = 1;
  auto id = reinterpret_cast<std::uintptr_t>(glfwGetMonitorUserPointer(m));
  if (id == 0) {
    id = next++;
    glfwSetMonitorUserPointer(m, reinterpret_cast<void*>(id));
  }
  return id;
}

GLFWmonitor* find_monitor(std::optional<BackendMonitorId> id) {
  if (!id) return nullptr;
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    if (monitor_id(monitors[i]) == *id) return monitors[i];
  }
  return nullptr;
}

int to_int(std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, INT32_MAX)); }

int glfw_shape(SystemCursorIcon icon) {
  switch (icon) {
    case SystemCursorIcon::Pointer:
    case SystemCursorIcon::Grab:
    case SystemCursorIcon::Grabbing:
      return GLFW_HAND_CURSOR;
    case SystemCursorIcon::Text:
      return GLFW_IBEAM_CURSOR;
    case SystemCursorIcon::Crosshair:
    case SystemCursorIcon::Move:  // GLFW 3.3 has no four-way arrow
      return GLFW_CROSSHAIR_CURSOR;
    case SystemCursorIcon::EwResize:
      return GLFW_HRESIZE_CURSOR;
    case SystemCursorIcon::NsResize:
      return GLFW_VRESIZE_CURSOR;
    default:
      return GLFW_ARROW_CURSOR;
  }
}

}  // namespace

tl::expected<std::shared_ptr<GlfwWindowBackend>, WindowError> GlfwWindowBackend::create() {
  if (g_active) {
    return tl::unexpected(
        WindowError{WindowError::Kind::BackendInUse, "another GLFW window backend is open"});
  }
  glfwSetErrorCallback(on_error);
  g_last_error.clear();
  if (glfwInit() != GLFW_TRUE) {
    return tl::unexpected(WindowError{WindowError::Kind::NoDisplay,
                                      fmt::format("cannot open the display: {}", g_last_error)});
  }
  glfwSetMonitorCallback(on_monitor);
  std::shared_ptr<GlfwWindowBackend> backend(new GlfwWindowBackend());
  g_active = backend.get();
  return backend;
}

GlfwWindowBackend::~GlfwWindowBackend() {
  {
    std::lock_guard lock(wake_gate_->mutex);
    wake_gate_->open = false;
  }
  for (auto& [id, entry] : windows_) {
    glfwSetWindowUserPointer(entry->handle, nullptr);
    glfwDestroyWindow(entry->handle);
  }
  windows_.clear();
  for (auto& [icon, cursor] : cursors_) glfwDestroyCursor(cursor);
  glfwSetMonitorCallback(nullptr);
  glfwTerminate();
  g_active = nullptr;
}

std::vector<MonitorInfo> GlfwWindowBackend::monitors() {
  std::vector<MonitorInfo> out;
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  GLFWmonitor* primary = glfwGetPrimaryMonitor();
  for (int i = 0; i < count; ++i) {
    GLFWmonitor* m = monitors[i];
    MonitorInfo info;
    info.id = monitor_id(m);
    info.primary = m == primary;
    if (const char* name = glfwGetMonitorName(m)) info.monitor.name = std::string(name);
    glfwGetMonitorPos(m, &info.monitor.physical_position.x, &info.monitor.physical_position.y);
    if (const GLFWvidmode* mode = glfwGetVideoMode(m)) {
      info.monitor.physical_width = static_cast<std::uint32_t>(std::max(mode->width, 0));
      info.monitor.physical_height = static_cast<std::uint32_t>(std::max(mode->height, 0));
      if (mode->refreshRate > 0) {
        info.monitor.refresh_rate_millihertz =
            static_cast<std::uint32_t>(mode->refreshRate) * 1000u;
      }
    }
    float sx = 1.0f;
    float sy = 1.0f;
    glfwGetMonitorContentScale(m, &sx, &sy);
    info.monitor.scale_factor = sx > 0.0f ? sx : 1.0;
    out.push_back(std::move(info));
  }
  return out;
}

GlfwWindowBackend::Entry* GlfwWindowBackend::find(BackendWindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

GLFWcursor* GlfwWindowBackend::cursor_for(SystemCursorIcon icon) {
  if (icon == SystemCursorIcon::Default) return nullptr;
  auto& slot = cursors_[icon];
  if (!slot) slot = glfwCreateStandardCursor(glfw_shape(icon));
  return slot;
}

// Size, position and full-screen state together, since each depends on the others.
void GlfwWindowBackend::apply_placement(Entry& entry, const WindowSpec& spec, bool mode_changed) {
  const Window& w = spec.window;
  GLFWwindow* h = entry.handle;
  GLFWmonitor* full = w.mode.kind == WindowMode::Kind::BorderlessFullscreen
                          ? find_monitor(spec.fullscreen_monitor)
                          : nullptr;
  if (w.mode.kind == WindowMode::Kind::BorderlessFullscreen && !full) {
    logger()->warn("no monitor for full screen of \"{}\": staying windowed", w.title);
  }
  if (full) {
    // The monitor's current mode: the window covers it and no video mode changes.
    const GLFWvidmode* mode = glfwGetVideoMode(full);
    if (mode) glfwSetWindowMonitor(h, full, 0, 0, mode->width, mode->height, mode->refreshRate);
    return;
  }
  const int width = std::max(1, to_int(w.resolution.physical_width()));
  const int height = std::max(1, to_int(w.resolution.physical_height()));
  glm::ivec2 pos(0);
  bool has_pos = true;
  if (w.position.kind == WindowPosition::Kind::At) {
    pos = w.position.position;
  } else if (GLFWmonitor* m = w.position.kind == WindowPosition::Kind::Centered
                                  ? find_monitor(spec.center_monitor)
                                  : nullptr) {
    const GLFWvidmode* mode = glfwGetVideoMode(m);
    glfwGetMonitorPos(m, &pos.x, &pos.y);
    if (mode) pos += glm::ivec2((mode->width - width) / 2, (mode->height - height) / 2);
  } else {
    has_pos = false;
    glfwGetWindowPos(h, &pos.x, &pos.y);
  }
  if (glfwGetWindowMonitor(h) || mode_changed) {
    glfwSetWindowMonitor(h, nullptr, pos.x, pos.y, width, height, 0);
  } else {
    glfwSetWindowSize(h, width, height);
    if (has_pos) glfwSetWindowPos(h, pos.x, pos.y);
  }
}

void GlfwWindowBackend::apply_cursor(Entry& entry, const WindowSpec& spec) {
  const CursorOptions& c = spec.window.cursor_options;
  entry.grab = c.grab_mode;
  int mode = c.visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN;
  if (c.grab_mode == CursorGrabMode::Locked) mode = GLFW_CURSOR_DISABLED;
  glfwSetInputMode(entry.handle, GLFW_CURSOR, mode);
  if (glfwRawMouseMotionSupported()) {
    glfwSetInputMode(entry.handle, GLFW_RAW_MOUSE_MOTION,
                     c.grab_mode == CursorGrabMode::Locked ? GLFW_TRUE : GLFW_FALSE);
  }
}

tl::expected<BackendWindowId, WindowError> GlfwWindowBackend::create_window(
    const WindowSpec& spec) {
  const Window& w = spec.window;
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown once it is in place
  glfwWindowHint(GLFW_DECORATED, w.decorations ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, w.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_FLOATING,
                 w.window_level == WindowLevel::AlwaysOnTop ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, w.transparent ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, w.focused ? GLFW_TRUE : GLFW_FALSE);
  // A full-screen window stays shown when another window takes the focus (GLFW would iconify
  // it): the focus may move for a moment, as when keys are handed to another program.
  glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);
  g_last_error.clear();
  GLFWwindow* h = glfwCreateWindow(std::max(1, to_int(w.resolution.physical_width())),
                                   std::max(1, to_int(w.resolution.physical_height())),
                                   w.title.c_str(), nullptr, nullptr);
  if (!h) {
    return tl::unexpected(WindowError{WindowError::Kind::CreateFailed, g_last_error});
  }
  auto entry = std::make_unique<Entry>();
  entry->backend = this;
  entry->id = next_window_++;
  entry->handle = h;
  entry->key_arrivals = X11KeyArrivals::watch(nullptr, glfwGetX11Window(h), waker());
  glfwSetWindowUserPointer(h, entry.get());
  glfwSetWindowCloseCallback(h, on_close);
  glfwSetWindowSizeCallback(h, on_size);
  glfwSetWindowPosCallback(h, on_pos);
  glfwSetWindowFocusCallback(h, on_focus);
  glfwSetWindowContentScaleCallback(h, on_scale);
  glfwSetCursorPosCallback(h, on_cursor);
  glfwSetCursorEnterCallback(h, on_enter);
  glfwSetKeyCallback(h, on_key);
  glfwSetCharCallback(h, on_char);
  glfwSetMouseButtonCallback(h, on_button);
  glfwSetScrollCallback(h, on_scroll);
  glfwSetWindowRefreshCallback(h, on_refresh);

  apply_placement(*entry, spec, false);
  apply_cursor(*entry, spec);
  glfwSetCursor(h, cursor_for(spec.cursor_icon));
  if (w.visible && !glfwGetWindowMonitor(h)) glfwShowWindow(h);

  // What the window got may differ from what it asked for; report it like any later change.
  int width = 0;
  int height = 0;
  glfwGetWindowSize(h, &width, &height);
  on_size(h, width, height);
  int x = 0;
  int y = 0;
  glfwGetWindowPos(h, &x, &y);
  on_pos(h, x, y);
  float sx = 1.0f;
  float sy = 1.0f;
  glfwGetWindowContentScale(h, &sx, &sy);
  if (sx != 1.0f) on_scale(h, sx, sy);

  const BackendWindowId id = entry->id;
  windows_.emplace(id, std::move(entry));
  return id;
}

void GlfwWindowBackend::update_window(BackendWindowId id, const WindowSpec& spec,
                                      std::uint32_t changes) {
  Entry* entry = find(id);
  if (!entry) return;
  GLFWwindow* h = entry->handle;
  const Window& w = spec.window;
  if (changes & ChangeTitle) glfwSetWindowTitle(h, w.title.c_str());
  if (changes & ChangeDecorations) {
    glfwSetWindowAttrib(h, GLFW_DECORATED, w.decorations ? GLFW_TRUE : GLFW_FALSE);
  }
  if (changes & ChangeResizable) {
    glfwSetWindowAttrib(h, GLFW_RESIZABLE, w.resizable ? GLFW_TRUE : GLFW_FALSE);
  }
  if (changes & ChangeLevel) {
    glfwSetWindowAttrib(h, GLFW_FLOATING,
                        w.window_level == WindowLevel::AlwaysOnTop ? GLFW_TRUE : GLFW_FALSE);
  }
  if (changes & (ChangeSize | ChangePosition | ChangeMode)) {
    apply_placement(*entry, spec, (changes & ChangeMode) != 0);
  }
  if (changes & ChangeVisible) {
    if (w.visible) {
      glfwShowWindow(h);
    } else {
      glfwHideWindow(h);
    }
  }
  if (changes & ChangeCursorOptions) apply_cursor(*entry, spec);
  if (changes & ChangeCursorIcon) glfwSetCursor(h, cursor_for(spec.cursor_icon));
  if ((changes & ChangeCursorPosition) && w.physical_cursor_position) {
    const glm::dvec2 p = *w.physical_cursor_position;
    // GLFW ignores the warp while another program's window holds the keyboard (the pointer
    // stands over it as the hot key brings it back), so the warp goes through X then.
    if (glfwGetWindowAttrib(h, GLFW_FOCUSED)) {
      glfwSetCursorPos(h, p.x, p.y);
    } else {
      warp_x11_pointer(glfwGetX11Window(h), p);
    }
    // GLFW reports no move to where it warps the pointer: the app learns it here, as a place
    // and not as motion.
    if (entry->grab != CursorGrabMode::Locked) {
      entry->last_cursor = p;
      push(backend_event::CursorMoved{id, p});
    }
  }
  if (changes & ChangeFocus) glfwFocusWindow(h);
}

void GlfwWindowBackend::destroy_window(BackendWindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  // Callbacks fired while the window goes must not reach the entry.
  glfwSetWindowUserPointer(it->second->handle, nullptr);
  glfwDestroyWindow(it->second->handle);
  windows_.erase(it);
}

void GlfwWindowBackend::attach_text(BackendWindowId window, char32_t character) {
  if (events_.empty()) return;
  auto* key = std::get_if<backend_event::Key>(&events_.back());
  if (key && key->window == window && key->pressed && key->text == 0) key->text = character;
}

void GlfwWindowBackend::push_releases(Entry& entry, const std::vector<std::uint32_t>& released) {
  for (const std::uint32_t code : released) {
    const auto let_go = entry.let_go.find(code);
    if (let_go == entry.let_go.end()) continue;
    push(backend_event::Key{entry.id, let_go->second, false, false, std::nullopt, code, false});
    entry.let_go.erase(let_go);
  }
}

std::vector<BackendEvent> GlfwWindowBackend::poll_events() {
  glfwPollEvents();
  for (auto& [id, entry] : windows_) {
    if (entry->key_arrivals) push_releases(*entry, entry->key_arrivals->take_releases());
  }
  std::vector<BackendEvent> out;
  out.swap(events_);
  return out;
}

void GlfwWindowBackend::wait_events(std::chrono::steady_clock::time_point deadline) {
  if (!events_.empty()) return;
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) {
    glfwPollEvents();
  } else if (left > std::chrono::hours(24)) {
    glfwWaitEvents();
  } else {
    glfwWaitEventsTimeout(std::chrono::duration<double>(left).count());
  }
}

std::function<void()> GlfwWindowBackend::waker() {
  return [gate = wake_gate_] {
    std::lock_guard lock(gate->mutex);
    if (gate->open) glfwPostEmptyEvent();
  };
}

std::optional<glm::uvec2> GlfwWindowBackend::framebuffer_size(BackendWindowId id) const {
  const Entry* entry = find(id);
  if (!entry) return std::nullopt;
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(entry->handle, &width, &height);
  return glm::uvec2(static_cast<unsigned>(std::max(width, 0)),
                    static_cast<unsigned>(std::max(height, 0)));
}

std::vector<std::string> GlfwWindowBackend::vulkan_instance_extensions() const {
  std::vector<std::string> out;
  if (glfwVulkanSupported() != GLFW_TRUE) return out;
  std::uint32_t count = 0;
  const char** names = glfwGetRequiredInstanceExtensions(&count);
  for (std::uint32_t i = 0; names && i < count; ++i) out.emplace_back(names[i]);
  return out;
}

tl::expected<VkSurfaceKHR, WindowError> GlfwWindowBackend::create_vulkan_surface(
    BackendWindowId id, VkInstance instance) {
  const Entry* entry = find(id);
  if (!entry) {
    return tl::unexpected(
        WindowError{WindowError::Kind::UnknownWindow, fmt::format("no window {}", id)});
  }
  if (glfwVulkanSupported() != GLFW_TRUE) {
    return tl::unexpected(
        WindowError{WindowError::Kind::NoVulkan, "no Vulkan loader for window surfaces"});
  }
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  const VkResult result = glfwCreateWindowSurface(instance, entry->handle, nullptr, &surface);
  if (result != VK_SUCCESS) {
    return tl::unexpected(WindowError{
        WindowError::Kind::SurfaceFailed,
        fmt::format("cannot create a window surface (VkResult {})", static_cast<int>(result))});
  }
  return surface;
}

void* GlfwWindowBackend::native_handle(BackendWindowId id) const {
  const Entry* entry = find(id);
  return entry ? entry->handle : nullptr;
}

// GLFW owns the X selection through its own helper window, so no window of ours is needed.
std::string GlfwWindowBackend::clipboard_text() {
  const char* text = glfwGetClipboardString(nullptr);
  return text ? std::string(text) : std::string();
}

void GlfwWindowBackend::set_clipboard_text(const std::string& text) {
  glfwSetClipboardString(nullptr, text.c_str());
}

}  // namespace engine::window
