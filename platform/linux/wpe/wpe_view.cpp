#include "platform/linux/wpe/wpe_view.h"

#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/wpe.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/linux/wpe/engine_thread.h"
#include "platform/linux/wpe/page_changes.h"

namespace platform::wpe {

// Shared by the caller's side and the engine thread; the fields below the mutex are the caller's
// window onto the page, the rest belongs to the engine thread.
struct ViewState : std::enable_shared_from_this<ViewState> {
  std::mutex mutex;
  std::optional<WebViewFrame> frame;
  std::vector<WebViewEvent> events;
  std::function<void()> notify;

  WebKitWebView* view = nullptr;
  wpe_view_backend_exportable_fdo* exportable = nullptr;
  bool alive = true;
  std::uint32_t buttons = 0;
  /// The page's pixels as the frames handed out so far show them, B, G, R, A/X as painted.
  std::vector<std::uint8_t> seen;

  void report(WebViewEvent event) {
    std::function<void()> told;
    {
      std::lock_guard lock(mutex);
      events.push_back(std::move(event));
      told = notify;
    }
    if (told) told();
  }
  wpe_view_backend* backend() const {
    return wpe_view_backend_exportable_fdo_get_view_backend(exportable);
  }
};

namespace {

std::uint32_t now_ms() { return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000); }

// WL_SHM_FORMAT_ARGB8888 (0) and XRGB8888 (1) both lie in memory as B, G, R, A/X.
constexpr std::uint32_t kShmXrgb8888 = 1;
// One refresh at 60 Hz.
constexpr guint kRefreshMs = 16;
void export_shm_buffer(void* data, wpe_fdo_shm_exported_buffer* exported) {
  auto* state = static_cast<ViewState*>(data);
  bool untaken = false;
  {
    std::lock_guard lock(state->mutex);
    untaken = state->frame.has_value();
  }
  wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(exported);
  wl_shm_buffer_begin_access(shm);
  const auto width = static_cast<std::uint32_t>(wl_shm_buffer_get_width(shm));
  const auto height = static_cast<std::uint32_t>(wl_shm_buffer_get_height(shm));
  const auto stride = static_cast<std::size_t>(wl_shm_buffer_get_stride(shm));
  const auto* pixels = static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(shm));
  const bool opaque = wl_shm_buffer_get_format(shm) == kShmXrgb8888;
  // A frame the caller did not take yet is replaced: this one then brings the whole page.
  auto frame = page_changes({pixels, stride, width, height, opaque}, untaken, state->seen);
  wl_shm_buffer_end_access(shm);
  wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(state->exportable, exported);
  if (!frame) {
    // Nothing to show: the page paints its next frame a refresh later, as if this one was.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kRefreshMs,
        [](gpointer data) -> gboolean {
          auto& s = **static_cast<std::shared_ptr<ViewState>*>(data);
          if (s.alive && s.exportable) {
            wpe_view_backend_exportable_fdo_dispatch_frame_complete(s.exportable);
          }
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<ViewState>(state->shared_from_this()),
        [](gpointer data) { delete static_cast<std::shared_ptr<ViewState>*>(data); });
    return;
  }
  // The page paints its next frame once this one is taken (see take_frame).
  std::function<void()> told;
  {
    std::lock_guard lock(state->mutex);
    state->frame = std::move(frame);
    told = state->notify;
  }
  if (told) told();
}

std::string text_or_empty(const char* text) { return text ? text : ""; }

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  static_cast<ViewState*>(data)->report(
      web_event::TitleChanged{text_or_empty(webkit_web_view_get_title(view))});
}

void on_uri(WebKitWebView* view, GParamSpec*, gpointer data) {
  static_cast<ViewState*>(data)->report(
      web_event::AddressChanged{text_or_empty(webkit_web_view_get_uri(view))});
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  // A load replaced by the next one is no failure.
  if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    static_cast<ViewState*>(data)->report(
        web_event::LoadFailed{text_or_empty(uri), text_or_empty(error->message)});
  }
  return FALSE;
}

void on_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  const char* text = "its renderer crashed";
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) text = "it used too much memory";
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) text = "its renderer was ended";
  static_cast<ViewState*>(data)->report(web_event::ProcessGone{text});
}

// Pages get no camera, microphone, location, notifications or any other permission.
gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// A page that opens a new window (a link with a target, window.open) opens it here instead.
WebKitWebView* on_new_window(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  if (WebKitURIRequest* request = webkit_navigation_action_get_request(action)) {
    if (const char* uri = webkit_uri_request_get_uri(request)) webkit_web_view_load_uri(view, uri);
  }
  return nullptr;
}

void connect_signals(ViewState& state) {
  g_signal_connect(state.view, "notify::title", G_CALLBACK(on_title), &state);
  g_signal_connect(state.view, "notify::uri", G_CALLBACK(on_uri), &state);
  g_signal_connect(state.view, "load-failed", G_CALLBACK(on_load_failed), &state);
  g_signal_connect(state.view, "web-process-terminated", G_CALLBACK(on_process_gone), &state);
  g_signal_connect(state.view, "permission-request", G_CALLBACK(on_permission), &state);
  g_signal_connect(state.view, "create", G_CALLBACK(on_new_window), &state);
}

// Runs `work` with the page on the engine thread unless the view is gone by then.
void with_view(const std::shared_ptr<ViewState>& state, std::function<void(ViewState&)> work) {
  EngineThread::get().post([state, work = std::move(work)] {
    if (state->alive) work(*state);
  });
}

std::uint32_t button_number(WebPointerButton button) {
  switch (button) {
    case WebPointerButton::Right:
      return 2;
    case WebPointerButton::Middle:
      return 3;
    case WebPointerButton::Left:
      break;
  }
  return 1;
}

std::uint32_t button_mask(std::uint32_t number) {
  return number == 1   ? wpe_input_pointer_modifier_button1
         : number == 2 ? wpe_input_pointer_modifier_button2
                       : wpe_input_pointer_modifier_button3;
}

// The symbol a key gives with these modifiers held (Shift+h is H), on the default layout.
std::uint32_t keysym_of(std::uint32_t x11_keycode, bool pressed, WebKeyModifiers modifiers) {
  wpe_input_xkb_context* xkb = wpe_input_xkb_context_get_default();
  xkb_keymap* keymap = wpe_input_xkb_context_get_keymap(xkb);
  xkb_state* state = wpe_input_xkb_context_get_state(xkb);
  if (keymap && state) {
    xkb_mod_mask_t held = 0;
    const auto hold = [&](bool on, const char* name) {
      const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
      if (on && index != XKB_MOD_INVALID) held |= xkb_mod_mask_t{1} << index;
    };
    hold(modifiers.shift, XKB_MOD_NAME_SHIFT);
    hold(modifiers.control, XKB_MOD_NAME_CTRL);
    hold(modifiers.alt, XKB_MOD_NAME_ALT);
    hold(modifiers.super, XKB_MOD_NAME_LOGO);
    xkb_state_update_mask(state, held, 0, 0, 0, 0, 0);
  }
  return wpe_input_xkb_context_get_key_code(xkb, x11_keycode, pressed);
}

}  // namespace

std::unique_ptr<WpeView> WpeView::create(WebKitWebContext* context, const WebViewOptions& options) {
  static const wpe_view_backend_exportable_fdo_client client = {nullptr, nullptr, export_shm_buffer,
                                                                nullptr, nullptr};
  auto state = std::make_shared<ViewState>();
  state->exportable =
      wpe_view_backend_exportable_fdo_create(&client, state.get(), options.width, options.height);
  if (!state->exportable) return nullptr;
  // The backend keeps the state alive until WebKit lets go of it: buffers may come until then.
  auto* keep = new std::shared_ptr<ViewState>(state);
  WebKitWebViewBackend* backend = webkit_web_view_backend_new(
      state->backend(),
      [](gpointer data) {
        auto* held = static_cast<std::shared_ptr<ViewState>*>(data);
        wpe_view_backend_exportable_fdo_destroy((*held)->exportable);
        (*held)->exportable = nullptr;
        delete held;
      },
      keep);
  state->view = webkit_web_view_new_with_context(backend, context);
  wpe_view_backend_add_activity_state(
      state->backend(), wpe_view_activity_state_visible | wpe_view_activity_state_in_window);
  connect_signals(*state);
  webkit_web_view_load_uri(state->view, options.url.c_str());
  return std::make_unique<WpeView>(std::move(state));
}

WpeView::WpeView(std::shared_ptr<ViewState> state) : state_(std::move(state)) {}

WpeView::~WpeView() {
  with_view(state_, [](ViewState& s) {
    s.alive = false;
    g_signal_handlers_disconnect_by_data(s.view, &s);
    g_object_unref(s.view);
    s.view = nullptr;
  });
}

std::optional<WebViewFrame> WpeView::take_frame() {
  std::optional<WebViewFrame> frame;
  {
    std::lock_guard lock(state_->mutex);
    frame = std::exchange(state_->frame, std::nullopt);
  }
  if (frame) {
    with_view(state_, [](ViewState& s) {
      wpe_view_backend_exportable_fdo_dispatch_frame_complete(s.exportable);
    });
  }
  return frame;
}

std::vector<WebViewEvent> WpeView::take_events() {
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->events, {});
}

void WpeView::on_news(std::function<void()> notify) {
  bool waiting = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->notify = notify;
    waiting = state_->frame || !state_->events.empty();
  }
  if (waiting && notify) notify();
}

void WpeView::pointer_move(float x, float y) {
  with_view(state_, [x, y](ViewState& s) {
    wpe_input_pointer_event event{wpe_input_pointer_event_type_motion,
                                  now_ms(),
                                  static_cast<int>(x),
                                  static_cast<int>(y),
                                  0,
                                  0,
                                  s.buttons};
    wpe_view_backend_dispatch_pointer_event(s.backend(), &event);
  });
}

void WpeView::pointer_button(float x, float y, WebPointerButton button, bool pressed) {
  const std::uint32_t number = button_number(button);
  with_view(state_, [x, y, number, pressed](ViewState& s) {
    if (pressed) {
      s.buttons |= button_mask(number);
    } else {
      s.buttons &= ~button_mask(number);
    }
    wpe_input_pointer_event event{wpe_input_pointer_event_type_button,
                                  now_ms(),
                                  static_cast<int>(x),
                                  static_cast<int>(y),
                                  number,
                                  pressed ? 1u : 0u,
                                  s.buttons};
    wpe_view_backend_dispatch_pointer_event(s.backend(), &event);
  });
}

void WpeView::scroll(float x, float y, float dx, float dy) {
  with_view(state_, [x, y, dx, dy](ViewState& s) {
    wpe_input_axis_2d_event event{};
    event.base.type = static_cast<wpe_input_axis_event_type>(
        wpe_input_axis_event_type_mask_2d | wpe_input_axis_event_type_motion_smooth);
    event.base.time = now_ms();
    event.base.x = static_cast<int>(x);
    event.base.y = static_cast<int>(y);
    event.base.modifiers = s.buttons;
    // WebKit's axes count the other way round: up and left are positive.
    event.x_axis = -dx;
    event.y_axis = dy;
    wpe_view_backend_dispatch_axis_event(s.backend(), &event.base);
  });
}

void WpeView::key(std::uint32_t x11_keycode, bool pressed, WebKeyModifiers modifiers) {
  with_view(state_, [x11_keycode, pressed, modifiers](ViewState& s) {
    std::uint32_t mods = 0;
    if (modifiers.control) mods |= wpe_input_keyboard_modifier_control;
    if (modifiers.shift) mods |= wpe_input_keyboard_modifier_shift;
    if (modifiers.alt) mods |= wpe_input_keyboard_modifier_alt;
    if (modifiers.super) mods |= wpe_input_keyboard_modifier_meta;
    const std::uint32_t keysym = keysym_of(x11_keycode, pressed, modifiers);
    wpe_input_keyboard_event event{now_ms(), keysym, x11_keycode, pressed, mods};
    wpe_view_backend_dispatch_keyboard_event(s.backend(), &event);
  });
}

void WpeView::load(const std::string& url) {
  with_view(state_, [url](ViewState& s) { webkit_web_view_load_uri(s.view, url.c_str()); });
}

void WpeView::go_back() {
  with_view(state_, [](ViewState& s) { webkit_web_view_go_back(s.view); });
}

void WpeView::go_forward() {
  with_view(state_, [](ViewState& s) { webkit_web_view_go_forward(s.view); });
}

void WpeView::reload() {
  with_view(state_, [](ViewState& s) { webkit_web_view_reload(s.view); });
}

void WpeView::set_visible(bool visible) { set_activity(wpe_view_activity_state_visible, visible); }

void WpeView::set_focused(bool focused) { set_activity(wpe_view_activity_state_focused, focused); }

void WpeView::set_activity(std::uint32_t flag, bool on) {
  with_view(state_, [flag, on](ViewState& s) {
    if (on) {
      wpe_view_backend_add_activity_state(s.backend(), flag);
    } else {
      wpe_view_backend_remove_activity_state(s.backend(), flag);
    }
  });
}

}  // namespace platform::wpe
