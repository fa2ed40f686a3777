#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <variant>

#include "engine/app/frame_demand.h"
#include "engine/assets/assets.h"
#include "engine/input/keyboard.h"
#include "engine/picking/events.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/time/time.h"
#include "shared/common_kox/logging/logging.h"
#include "xr_stage/data/webview_rounded_panel_material.h"
#include "xr_stage/stage_plugins/browser_panel/log.h"
#include "xr_stage/stage_plugins/browser_panel/web_keys.h"

namespace xr_stage::stage_plugins::browser_panel {
namespace {

using engine::assets::Assets;
using engine::assets::Handle;
using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::picking::Pointer;
using engine::render::Image;
using WebMaterial = data::WebviewRoundedExtension;

// One surface's page.
struct ViewSlot {
  std::unique_ptr<platform::WebView> view;
  WebviewSize size;
  std::string source;
  std::string address;
  Handle<Image> page;
  bool visible = true;
  bool focused = false;
  std::optional<std::chrono::steady_clock::duration> last_crash_reload;
  std::vector<engine::ecs::ObserverId> observers;
};

// The engine and the views it made, by surface entity.
struct BrowserViews {
  std::shared_ptr<platform::BrowserEngine> engine;
  std::unordered_map<Entity, ViewSlot> slots;
  HeldModifiers modifiers;
};

ViewSlot* slot_of(World& world, Entity surface) {
  auto* views = world.get_resource_mut<BrowserViews>();
  if (!views) return nullptr;
  auto it = views->slots.find(surface);
  return it == views->slots.end() ? nullptr : &it->second;
}

// The view under a pointer event and the page pixel it hit; events that started on another
// entity (a child) are not the page's.
template <class E>
std::pair<platform::WebView*, glm::vec2> hit_view(const Trigger<Pointer<E>>& t, World& world,
                                                  const engine::picking::HitData& hit) {
  if (t.original_target() != t.target() || !hit.uv) return {nullptr, {}};
  ViewSlot* slot = slot_of(world, t.target());
  if (!slot) return {nullptr, {}};
  return {slot->view.get(), page_pixel(*hit.uv, slot->size)};
}

platform::WebPointerButton web_button(engine::picking::PointerButton button) {
  switch (button) {
    case engine::picking::PointerButton::Secondary:
      return platform::WebPointerButton::Right;
    case engine::picking::PointerButton::Middle:
      return platform::WebPointerButton::Middle;
    case engine::picking::PointerButton::Primary:
      break;
  }
  return platform::WebPointerButton::Left;
}

std::vector<engine::ecs::ObserverId> observe_page_pointer(World& world, Entity surface) {
  std::vector<engine::ecs::ObserverId> ids;
  ids.push_back(world.observe(surface, [](Trigger<Pointer<engine::picking::Move>> t, World& w) {
    auto [view, at] = hit_view(t, w, t->event.hit);
    if (view) view->pointer_move(at.x, at.y);
  }));
  ids.push_back(world.observe(surface, [](Trigger<Pointer<engine::picking::Press>> t, World& w) {
    auto [view, at] = hit_view(t, w, t->event.hit);
    if (!view) return;
    view->pointer_move(at.x, at.y);
    view->pointer_button(at.x, at.y, web_button(t->event.button), true);
  }));
  ids.push_back(world.observe(surface, [](Trigger<Pointer<engine::picking::Release>> t, World& w) {
    auto [view, at] = hit_view(t, w, t->event.hit);
    if (view) view->pointer_button(at.x, at.y, web_button(t->event.button), false);
  }));
  ids.push_back(world.observe(surface, [](Trigger<Pointer<engine::picking::Scroll>> t, World& w) {
    auto [view, at] = hit_view(t, w, t->event.hit);
    if (!view) return;
    const float per_unit =
        t->event.unit == engine::input::MouseScrollUnit::Line ? kPixelsPerScrollLine : 1.0f;
    view->scroll(at.x, at.y, t->event.x * per_unit, t->event.y * per_unit);
  }));
  return ids;
}

std::chrono::steady_clock::duration app_time(const World& world) {
  if (const auto* time = world.get_resource<engine::time::Time>()) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(time->elapsed());
  }
  return std::chrono::steady_clock::now().time_since_epoch();
}

// ---- views come and go with their surfaces ----

bool valid_size(const WebviewSize& size) {
  return size.width >= 1 && size.height >= 1 && size.width <= kLargestPageSide &&
         size.height <= kLargestPageSide;
}

void open_view(World& world, BrowserViews& views, Entity surface, const std::string& url,
               const WebviewSize& size) {
  if (!valid_size(size)) {
    log()->error("Web page {} of {} not opened: a page of {} × {} pixels is not possible", url,
                 surface, size.width, size.height);
    // Remembered without a view, so the error is said once.
    views.slots.emplace(surface, ViewSlot{nullptr, size, url, url});
    return;
  }
  auto view = views.engine->create_view({url, size.width, size.height});
  if (!view) {
    log()->error("Web page {} of {} not opened: {}", url, surface, view.error().text);
    views.slots.emplace(surface, ViewSlot{nullptr, size, url, url});
    return;
  }
  (*view)->on_news(engine::app::frame_notifier(world));  // a page frame wakes a sleeping loop
  auto& slot =
      views.slots.emplace(surface, ViewSlot{std::move(*view), size, url, url}).first->second;
  slot.observers = observe_page_pointer(world, surface);
}

// The view itself is already gone; what pointed at it goes too.
void forget_view(World& world, Entity surface,
                 const std::vector<engine::ecs::ObserverId>& observers) {
  for (const auto id : observers) world.remove_observer(id);
  auto* focus = world.get_resource<FocusedWebview>();
  if (focus && focus->panel == surface) world.resource_mut<FocusedWebview>().panel.reset();
}

void sync_views(World& world) {
  auto* views = world.get_resource_mut<BrowserViews>();
  if (!views || !views->engine) return;
  for (auto it = views->slots.begin(); it != views->slots.end();) {
    const auto* source = world.get<WebviewSource>(it->first);
    if (source) {
      ++it;
      continue;
    }
    const Entity gone = it->first;
    const auto observers = std::move(it->second.observers);
    it = views->slots.erase(it);
    forget_view(world, gone, observers);
  }
  struct Opening {
    Entity surface;
    std::string url;
    WebviewSize size;
  };
  std::vector<Opening> opening;
  for (auto [e, source, size] :
       world.query<const WebviewSource, engine::ecs::Maybe<const WebviewSize>>()) {
    auto it = views->slots.find(e);
    if (it == views->slots.end()) {
      opening.push_back({e, source.url, size ? *size : WebviewSize{}});
    } else if (it->second.source != source.url) {
      it->second.source = source.url;
      if (it->second.view) it->second.view->load(source.url);
    }
  }
  for (auto& o : opening) open_view(world, *views, o.surface, o.url, o.size);
}

// ---- state the views follow ----

void sync_focus_and_visibility(World& world) {
  auto* views = world.get_resource_mut<BrowserViews>();
  if (!views) return;
  const auto* focus = world.get_resource<FocusedWebview>();
  for (auto& [e, slot] : views->slots) {
    if (!slot.view) continue;
    const bool focused = focus && focus->panel == e;
    if (focused != slot.focused) slot.view->set_focused(slot.focused = focused);
    const bool visible = engine::render::is_visible(world, e);
    if (visible != slot.visible) slot.view->set_visible(slot.visible = visible);
  }
}

template <class Request>
void forward_requests(World& world, void (platform::WebView::*call)(), const char* what) {
  for (const auto& request : world.read_messages<Request>()) {
    ViewSlot* slot = slot_of(world, request.webview);
    if (!slot || !slot->view) {
      log()->debug("{} for {} dropped: it shows no web page", what, request.webview);
      continue;
    }
    (slot->view.get()->*call)();
  }
}

void forward_navigation(World& world) {
  forward_requests<RequestGoBack>(world, &platform::WebView::go_back, "Go back");
  forward_requests<RequestGoForward>(world, &platform::WebView::go_forward, "Go forward");
  forward_requests<RequestReload>(world, &platform::WebView::reload, "Reload");
}

// ---- what the views hand back ----

// Writes the frame into the page image: a whole page replaces its pixels; parts are written
// over them and named, so that only they go up to the GPU.
void show_frame(World& world, Entity surface, ViewSlot& slot, platform::WebViewFrame frame) {
  auto* images = world.get_resource_mut<Assets<Image>>();
  if (!images) return;
  const bool whole =
      frame.areas.empty() && frame.bgra.size() == std::size_t{frame.width} * frame.height * 4;
  Image* image = slot.page ? images->get_mut(slot.page) : nullptr;
  if (!image && whole) {
    slot.page = images->add(Image{frame.width, frame.height, engine::render::ImageFormat::Bgra8,
                                  std::move(frame.bgra)});
  } else if (image && whole) {
    image->width = frame.width;
    image->height = frame.height;
    image->data = std::move(frame.bgra);
    image->changed.clear();
    ++image->revision;
  } else if (image && image->width == frame.width && image->height == frame.height &&
             platform::apply_frame(frame, image->data)) {
    image->changed.clear();
    for (const auto& a : frame.areas) image->changed.push_back({a.x, a.y, a.width, a.height});
    ++image->revision;
  } else {
    log()->warn("A frame of the web page of {} that does not fit its page was dropped", surface);
    return;
  }
  const auto* material = world.get<engine::render::MeshMaterial3d<WebMaterial>>(surface);
  auto* materials = world.get_resource_mut<Assets<WebMaterial>>();
  if (!material || !materials) return;
  const auto* current = materials->get(material->handle);
  if (current && current->page.id() != slot.page.id()) {
    materials->get_mut(material->handle)->page = slot.page;
  }
}

// A page whose renderer ended shows its last frame until loaded again; a page that keeps
// ending is not loaded more often than the interval.
void recover_page(World& world, Entity surface, ViewSlot& slot, const std::string& why) {
  log()->error("The web page of {} stopped: {}", surface, why);
  const auto now = app_time(world);
  if (slot.last_crash_reload && now - *slot.last_crash_reload < kCrashReloadInterval) {
    log()->error("The web page of {} is not loaded again within {} s of the last time", surface,
                 kCrashReloadInterval.count());
    return;
  }
  slot.last_crash_reload = now;
  log()->info("Loading {} again in {}", slot.address, surface);
  slot.view->load(slot.address);
}

void collect_pages(World& world) {
  auto* views = world.get_resource_mut<BrowserViews>();
  if (!views) return;
  std::vector<std::pair<Entity, platform::WebViewEvent>> reported;
  for (auto& [e, slot] : views->slots) {
    if (!slot.view) continue;
    if (auto frame = slot.view->take_frame()) show_frame(world, e, slot, std::move(*frame));
    for (auto& event : slot.view->take_events()) {
      if (const auto* moved = std::get_if<platform::web_event::AddressChanged>(&event)) {
        slot.address = moved->address;
      } else if (const auto* gone = std::get_if<platform::web_event::ProcessGone>(&event)) {
        recover_page(world, e, slot, gone->text);
      } else if (const auto* failed = std::get_if<platform::web_event::LoadFailed>(&event)) {
        log()->warn("Web page {} of {} failed to load: {}", failed->address, e, failed->text);
      }
      reported.emplace_back(e, std::move(event));
    }
  }
  // Observers may change the world, so they run once the views are left alone.
  for (auto& [e, event] : reported) {
    if (auto* title = std::get_if<platform::web_event::TitleChanged>(&event)) {
      world.trigger(WebviewTitleChanged{std::move(title->title), e});
    } else if (auto* address = std::get_if<platform::web_event::AddressChanged>(&event)) {
      world.trigger(WebviewAddressChanged{std::move(address->address), e});
    }
  }
}

// ---- keys ----

// Runs before the update systems, so that the page sees the keys they act on too.
void route_keys(World& world) {
  auto* views = world.get_resource_mut<BrowserViews>();
  if (!views) return;
  if (!world.read_messages<engine::input::KeyboardFocusLost>().empty()) views->modifiers.clear();
  const auto* focus = world.get_resource<FocusedWebview>();
  ViewSlot* target = focus && focus->panel ? slot_of(world, *focus->panel) : nullptr;
  for (const auto& input : world.read_messages<engine::input::KeyboardInput>()) {
    const bool pressed = input.state == engine::input::ButtonState::Pressed;
    views->modifiers.update(input.key_code, pressed);
    if (!target || !target->view) continue;
    if (const auto code = x11_keycode(input.key_code)) {
      target->view->key(*code, pressed, views->modifiers.now());
    }
  }
}

}  // namespace

glm::vec2 page_pixel(glm::vec2 uv, const WebviewSize& size) {
  const glm::vec2 pixels(static_cast<float>(size.width), static_cast<float>(size.height));
  return glm::clamp(uv, glm::vec2(0.0f), glm::vec2(1.0f)) * pixels;
}

void BrowserPanelPlugin::build(engine::app::App& app) {
  auto& world = app.world();
  world.init_resource<FocusedWebview>();
  app.add_message<RequestGoBack>();
  app.add_message<RequestGoForward>();
  app.add_message<RequestReload>();
  app.add_message<engine::input::KeyboardInput>();
  app.add_message<engine::input::KeyboardFocusLost>();
  engine::assets::init_asset<Image>(app);

  BrowserViews views;
  views.engine = engine;
  if (!views.engine) {
    // The library writes to this logger, so it must exist with the program's sinks first.
    common_kox::logging::logger(platform::kWebEngineLoggerName);
    auto loaded = platform::load_browser_engine(runtime_folder);
    if (loaded) {
      views.engine = std::move(*loaded);
    } else {
      // The space starts all the same; web surfaces stay white.
      log()->error("Failed to load the web engine from {}: {}", runtime_folder,
                   loaded.error().text);
    }
  }
  if (helper_path || !switches.empty()) {
    log()->debug("The web engine starts its own helpers; the helper path and switches are unused");
  }
  world.insert_resource(std::move(views));
  app.add_systems(engine::app::PreUpdate, route_keys);
  app.add_systems(engine::app::PostUpdate, sync_views, forward_navigation,
                  sync_focus_and_visibility, collect_pages);
}

}  // namespace xr_stage::stage_plugins::browser_panel
