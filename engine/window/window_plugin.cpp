#include "engine/window/window_plugin.h"

#include <string_view>

#include <spdlog/spdlog.h>

#include "engine/app/frame_demand.h"
#include "engine/ecs/log.h"
#include "engine/input/keyboard.h"
#include "engine/input/mouse.h"
#include "engine/window/events.h"
#include "engine/window/fake_backend.h"
#include "engine/window/glfw_backend.h"
#include "engine/window/registry.h"

namespace engine::window {
namespace {

using detail::resolve_monitor;
using detail::WindowRecord;
using detail::WindowRegistry;

std::shared_ptr<spdlog::logger> logger() {
  static const auto log = ecs::module_logger("engine::window");
  return log;
}

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

WindowBackend& backend_of(ecs::World& world) {
  return *world.resource<WindowBackendResource>().backend;
}

std::string monitor_label(const Monitor& m) { return m.name.value_or("<no name>"); }

// Monitor entities follow the backend's list: new ones spawned, changed ones updated (and so
// marked changed), vanished ones despawned.
void sync_monitors(ecs::World& world) {
  auto& registry = world.resource_mut<WindowRegistry>();
  registry.monitors_dirty = false;
  std::vector<std::pair<MonitorInfo, ecs::Entity>> next;
  for (MonitorInfo& info : backend_of(world).monitors()) {
    ecs::Entity entity = ecs::Entity::placeholder();
    for (const auto& [old, e] : registry.monitors) {
      if (old.id == info.id) entity = e;
    }
    if (world.is_alive(entity) && world.has<Monitor>(entity)) {
      if (*world.get<Monitor>(entity) != info.monitor)
        *world.get_mut<Monitor>(entity) = info.monitor;
      if (info.primary && !world.has<PrimaryMonitor>(entity))
        world.insert(entity, PrimaryMonitor{});
      if (!info.primary && world.has<PrimaryMonitor>(entity)) world.remove<PrimaryMonitor>(entity);
    } else {
      entity = world.spawn(info.monitor);
      if (info.primary) world.insert(entity, PrimaryMonitor{});
      logger()->info("monitor {}: {}x{} at ({}, {})", monitor_label(info.monitor),
                     info.monitor.physical_width, info.monitor.physical_height,
                     info.monitor.physical_position.x, info.monitor.physical_position.y);
    }
    next.emplace_back(std::move(info), entity);
  }
  for (const auto& [old, e] : registry.monitors) {
    const bool kept = std::any_of(next.begin(), next.end(),
                                  [&old = old](const auto& n) { return n.first.id == old.id; });
    if (!kept) {
      logger()->info("monitor {} removed", monitor_label(old.monitor));
      world.despawn(e);
    }
  }
  registry.monitors = std::move(next);
}

WindowSpec make_spec(const ecs::World& world, const WindowRegistry& registry, ecs::Entity entity,
                     const Window& window) {
  WindowSpec spec;
  spec.window = window;
  if (const auto* icon = world.get<CursorIcon>(entity)) spec.cursor_icon = icon->icon;
  if (window.position.kind == WindowPosition::Kind::Centered) {
    spec.center_monitor = resolve_monitor(registry, window.position.monitor, window);
  }
  if (window.mode.kind == WindowMode::Kind::BorderlessFullscreen) {
    spec.fullscreen_monitor = resolve_monitor(registry, window.mode.monitor, window);
  }
  return spec;
}

std::uint32_t changes_between(const WindowSpec& was, const WindowSpec& now) {
  const Window& a = was.window;
  const Window& b = now.window;
  std::uint32_t mask = 0;
  if (a.title != b.title) mask |= ChangeTitle;
  if (a.resolution.physical_width() != b.resolution.physical_width() ||
      a.resolution.physical_height() != b.resolution.physical_height()) {
    mask |= ChangeSize;
  }
  if (a.position != b.position || was.center_monitor != now.center_monitor) mask |= ChangePosition;
  if (a.mode != b.mode || was.fullscreen_monitor != now.fullscreen_monitor) mask |= ChangeMode;
  if (a.decorations != b.decorations) mask |= ChangeDecorations;
  if (a.resizable != b.resizable) mask |= ChangeResizable;
  if (a.visible != b.visible) mask |= ChangeVisible;
  if (a.window_level != b.window_level) mask |= ChangeLevel;
  if (a.cursor_options != b.cursor_options) mask |= ChangeCursorOptions;
  if (was.cursor_icon != now.cursor_icon) mask |= ChangeCursorIcon;
  if (b.physical_cursor_position && (a.physical_cursor_position != b.physical_cursor_position ||
                                     a.cursor_moves != b.cursor_moves)) {
    mask |= ChangeCursorPosition;
  }
  if (b.focused && !a.focused) mask |= ChangeFocus;
  return mask;
}

// One platform event: the component and the record learn the new state (so that the next sync
// does not send it back), and the matching message goes out.
struct EventApplier {
  ecs::World& world;
  WindowRegistry& registry;

  ecs::Entity entity_of(BackendWindowId id) const {
    auto it = registry.by_id.find(id);
    return it == registry.by_id.end() ? ecs::Entity::placeholder() : it->second;
  }
  // Runs fn(window, record) on both the component and the record's copy of it.
  template <class F>
  ecs::Entity update(BackendWindowId id, F&& fn) {
    const ecs::Entity e = entity_of(id);
    auto rec = registry.windows.find(e);
    if (rec == registry.windows.end()) return ecs::Entity::placeholder();
    if (auto* w = world.get_mut<Window>(e)) fn(*w, rec->second);
    fn(rec->second.applied.window, rec->second);
    return e;
  }

  void operator()(const backend_event::MonitorsChanged&) { registry.monitors_dirty = true; }
  void operator()(const backend_event::CloseRequested& ev) {
    const ecs::Entity e = entity_of(ev.window);
    if (world.is_alive(e)) world.write_message(WindowCloseRequested{e});
  }
  void operator()(const backend_event::Resized& ev) {
    float w = 0.0f;
    float h = 0.0f;
    const ecs::Entity e = update(ev.window, [&](Window& win, WindowRecord&) {
      win.resolution.set_physical_resolution(ev.size.x, ev.size.y);
      w = win.resolution.width();
      h = win.resolution.height();
    });
    if (world.is_alive(e)) world.write_message(WindowResized{e, w, h});
  }
  void operator()(const backend_event::Moved& ev) {
    const ecs::Entity e = update(ev.window, [&](Window& win, WindowRecord& rec) {
      win.position = WindowPosition::at(ev.position);
      rec.applied.center_monitor.reset();
    });
    if (world.is_alive(e)) world.write_message(WindowMoved{e, ev.position});
  }
  void operator()(const backend_event::Focused& ev) {
    const ecs::Entity e =
        update(ev.window, [&](Window& win, WindowRecord&) { win.focused = ev.focused; });
    if (!world.is_alive(e)) return;
    world.write_message(WindowFocused{e, ev.focused});
    if (!ev.focused) world.write_message(input::KeyboardFocusLost{});
  }
  void operator()(const backend_event::ScaleFactorChanged& ev) {
    const ecs::Entity e = update(ev.window, [&](Window& win, WindowRecord&) {
      win.resolution.set_base_scale_factor(ev.scale_factor);
    });
    if (world.is_alive(e)) world.write_message(WindowScaleFactorChanged{e, ev.scale_factor});
  }
  void operator()(const backend_event::CursorMoved& ev) {
    glm::vec2 logical{0.0f};
    std::optional<glm::vec2> delta;
    bool first = true;
    const ecs::Entity e = update(ev.window, [&](Window& win, WindowRecord& rec) {
      win.physical_cursor_position = ev.position;
      if (!first) return;  // the component, then the record: compute the message once
      first = false;
      logical = glm::vec2(ev.position / static_cast<double>(win.scale_factor()));
      if (rec.last_cursor) delta = logical - *rec.last_cursor;
      rec.last_cursor = logical;
    });
    if (world.is_alive(e)) world.write_message(CursorMoved{e, logical, delta});
  }
  void operator()(const backend_event::CursorEntered& ev) {
    const ecs::Entity e = entity_of(ev.window);
    if (world.is_alive(e)) world.write_message(CursorEntered{e});
  }
  void operator()(const backend_event::CursorLeft& ev) {
    const ecs::Entity e = update(ev.window, [&](Window& win, WindowRecord& rec) {
      win.physical_cursor_position.reset();
      rec.last_cursor.reset();
    });
    if (world.is_alive(e)) world.write_message(CursorLeft{e});
  }
  void operator()(const backend_event::Key& ev) {
    world.write_message(input::KeyboardInput{
        ev.key, ev.pressed ? input::ButtonState::Pressed : input::ButtonState::Released, ev.repeat,
        entity_of(ev.window), ev.modifiers, ev.native_code, ev.focus_release, ev.text});
  }
  void operator()(const backend_event::MouseButton& ev) {
    world.write_message(input::MouseButtonInput{
        ev.button, ev.pressed ? input::ButtonState::Pressed : input::ButtonState::Released,
        entity_of(ev.window)});
  }
  void operator()(const backend_event::MouseMotion& ev) {
    world.write_message(input::MouseMotion{glm::vec2(ev.delta)});
  }
  void operator()(const backend_event::Scroll& ev) {
    world.write_message(input::MouseWheel{ev.unit, ev.delta.x, ev.delta.y, entity_of(ev.window)});
  }
  void operator()(const backend_event::Character& ev) {
    const ecs::Entity e = entity_of(ev.window);
    world.write_message(ReceivedCharacter{e, ev.character});
  }
  void operator()(const backend_event::Exposed&) {}
};

// First: the platform's news of the last frame. Whatever happened (input, an exposed or resized
// window) may change what the windows show, so a frame that got news is drawn.
void poll_window_backend(ecs::World& world) {
  auto events = backend_of(world).poll_events();
  if (!events.empty()) app::request_draw(world);
  auto& registry = world.resource_mut<WindowRegistry>();
  EventApplier apply{world, registry};
  for (const BackendEvent& ev : events) std::visit(apply, ev);
  if (registry.monitors_dirty) sync_monitors(world);
}

// Opens the platform window of every window entity that has none yet.
void create_windows(ecs::World& world) {
  auto& registry = world.resource_mut<WindowRegistry>();
  if (registry.monitors_dirty) sync_monitors(world);
  std::vector<ecs::Entity> fresh;
  for (auto [e, w] : world.query<const Window>()) {
    if (!registry.windows.count(e)) fresh.push_back(e);
  }
  WindowBackend& backend = backend_of(world);
  for (const ecs::Entity e : fresh) {
    const Window& window = *world.get<Window>(e);
    WindowRecord record;
    record.applied = make_spec(world, registry, e, window);
    record.primary = world.has<PrimaryWindow>(e);
    auto created = backend.create_window(record.applied);
    if (!created) {
      logger()->error("could not open window \"{}\": {}", window.title, created.error().text);
      record.failed = true;
      registry.windows.emplace(e, std::move(record));
      continue;
    }
    record.id = *created;
    logger()->info("opened window \"{}\" ({}x{})", window.title, window.resolution.physical_width(),
                   window.resolution.physical_height());
    registry.by_id.emplace(record.id, e);
    registry.windows.emplace(e, std::move(record));
    world.insert(e, BackendWindow{*created});
    world.write_message(WindowCreated{e});
    app::request_draw(world);
  }
}

// Sends every setting that differs from what the platform window has.
void sync_window_changes(ecs::World& world) {
  auto& registry = world.resource_mut<WindowRegistry>();
  WindowBackend& backend = backend_of(world);
  for (auto& [e, record] : registry.windows) {
    if (record.failed) continue;
    const Window* window = world.get<Window>(e);
    if (!window) continue;
    record.primary = world.has<PrimaryWindow>(e);
    WindowSpec spec = make_spec(world, registry, e, *window);
    const std::uint32_t changes = changes_between(record.applied, spec);
    if (changes != 0) backend.update_window(record.id, spec, changes);
    record.applied = std::move(spec);
  }
}

// Closes the windows whose close was requested this frame (close_when_requested).
void close_requested_windows(ecs::World& world) {
  for (const WindowCloseRequested& request : world.read_messages<WindowCloseRequested>()) {
    if (world.is_alive(request.window)) world.despawn(request.window);
  }
}

// Destroys the platform windows of entities that are gone or lost their Window, then applies the
// exit condition to what closed.
void destroy_gone_windows(ecs::World& world, ExitCondition condition) {
  auto& registry = world.resource_mut<WindowRegistry>();
  WindowBackend& backend = backend_of(world);
  bool any_closed = false;
  bool primary_closed = false;
  for (auto it = registry.windows.begin(); it != registry.windows.end();) {
    const ecs::Entity e = it->first;
    const WindowRecord& record = it->second;
    if (world.is_alive(e) && world.has<Window>(e)) {
      ++it;
      continue;
    }
    if (!record.failed) {
      backend.destroy_window(record.id);
      registry.by_id.erase(record.id);
      world.write_message(WindowClosed{e});
      logger()->info("closed window \"{}\"", record.applied.window.title);
      any_closed = true;
      primary_closed = primary_closed || record.primary;
    }
    if (world.is_alive(e)) world.remove<BackendWindow>(e);
    it = registry.windows.erase(it);
  }
  const bool exit = (condition == ExitCondition::OnPrimaryClosed && primary_closed) ||
                    (condition == ExitCondition::OnAllClosed && any_closed &&
                     world.query<const Window>().empty());
  if (exit) {
    logger()->info("last window closed: exiting");
    world.write_message(app::AppExit::success());
  }
}

}  // namespace

namespace detail {

std::optional<BackendMonitorId> resolve_monitor(const WindowRegistry& registry,
                                                const MonitorSelection& selection,
                                                const Window& window) {
  const auto& monitors = registry.monitors;
  auto primary = [&]() -> std::optional<BackendMonitorId> {
    for (const auto& [info, e] : monitors) {
      if (info.primary) return info.id;
    }
    if (monitors.empty()) return std::nullopt;
    return monitors.front().first.id;
  };
  switch (selection.kind) {
    case MonitorSelection::Kind::Primary:
      return primary();
    case MonitorSelection::Kind::Index:
      if (selection.index < monitors.size()) return monitors[selection.index].first.id;
      return std::nullopt;
    case MonitorSelection::Kind::Entity:
      for (const auto& [info, e] : monitors) {
        if (e == selection.entity) return info.id;
      }
      return std::nullopt;
    case MonitorSelection::Kind::Current:
      if (window.position.kind == WindowPosition::Kind::At) {
        const glm::ivec2 centre =
            window.position.position + glm::ivec2(window.resolution.physical_width() / 2,
                                                  window.resolution.physical_height() / 2);
        for (const auto& [info, e] : monitors) {
          if (info.monitor.contains(centre)) return info.id;
        }
      }
      return primary();
  }
  return std::nullopt;
}

}  // namespace detail

std::shared_ptr<WindowBackend> default_window_backend() {
  auto glfw = GlfwWindowBackend::create();
  if (glfw) return *glfw;
  logger()->warn("no windows in this run: {}", glfw.error().text);
  return std::make_shared<FakeWindowBackend>();
}

void WindowPlugin::build(app::App& app) {
  std::shared_ptr<WindowBackend> made = backend ? backend() : default_window_backend();
  if (!made) made = std::make_shared<FakeWindowBackend>();
  logger()->debug("window backend: {}", made->name());

  ecs::World& world = app.world();
  world.insert_resource(WindowBackendResource{std::move(made)});
  world.insert_resource(WindowRegistry{});
  app.add_message<WindowCreated>()
      .add_message<WindowCloseRequested>()
      .add_message<WindowClosed>()
      .add_message<WindowResized>()
      .add_message<WindowMoved>()
      .add_message<WindowFocused>()
      .add_message<WindowScaleFactorChanged>()
      .add_message<CursorMoved>()
      .add_message<CursorEntered>()
      .add_message<CursorLeft>()
      .add_message<ReceivedCharacter>()
      // The backend writes input messages whether or not InputPlugin reads them.
      .add_message<input::KeyboardInput>()
      .add_message<input::KeyboardFocusLost>()
      .add_message<input::MouseButtonInput>()
      .add_message<input::MouseMotion>()
      .add_message<input::MouseWheel>();
  if (primary_window) world.spawn(*primary_window, PrimaryWindow{});

  app.add_systems(app::PreStartup, app::system(create_windows).named("engine::window::open"));
  app.add_systems(app::First, app::system(poll_window_backend).named("engine::window::poll"));
  if (close_when_requested) {
    app.add_systems(app::Last,
                    app::system(close_requested_windows).named("engine::window::close_requested"));
  }
  const ExitCondition condition = exit_condition;
  app.add_systems(app::Last, app::system([condition](ecs::World& w) {
                               destroy_gone_windows(w, condition);
                             }).named("engine::window::destroy_gone"),
                  app::system(create_windows).named("engine::window::open_new"),
                  app::system(sync_window_changes).named("engine::window::sync"));
}

}  // namespace engine::window
