#include "xr_stage/stage_plugins/setup/setup.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <fmt/format.h>

#include "engine/app/frame_demand.h"
#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "engine/render/camera.h"
#include "engine/render/render_plugin.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "engine/ui/ui.h"
#include "engine/window/events.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/json/debug_text.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/ar_space_device.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/stage_plugins/input_controller/input_controllable_entity.h"
#include "xr_stage/stage_plugins/input_controller/input_gate.h"
#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"
#include "xr_stage/stage_plugins/setup/log.h"
#include "xr_stage/stage_plugins/setup/setup_screens.h"

namespace xr_stage::stage_plugins::setup {
namespace {

using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::With;
using engine::ecs::World;
using engine::window::PrimaryWindow;
using engine::window::Window;

constexpr std::string_view kWindowTitle = "OrvelXR RiRidid";
constexpr float kDegreesToRadians = 0.017453292f;
// Frames with ready pipelines before the loading screen goes, and counted frames before the
// window goes full screen.
constexpr std::uint8_t kLoadingFrames = 30;
constexpr std::uint32_t kFullScreenFrames = 5;

std::vector<Entity> primary_windows(World& world) {
  std::vector<Entity> out;
  for (auto [e, w] : world.query<const Window, With<PrimaryWindow>>()) out.push_back(e);
  return out;
}

// The failed attempts of the monitor choice; never reset.
struct MonitorAttempts {
  std::uint32_t failed = 0;
  std::optional<std::chrono::steady_clock::time_point> first_failure;
  bool gave_up = false;
};

void give_up_monitor_choice(World& world, const common_kox::data::CliArgs& cli) {
  const std::string target =
      cli.monitor ? fmt::format("Some(\"{}\")", cli.monitor->friendly_name) : "None";
  log()->error("No monitor found matching {}", target);
  world.write_message(engine::app::AppExit::error());
}

Window ar_space_window(Entity monitor) {
  using namespace engine::window;
  Window w;
  w.title = std::string(kWindowTitle);
  w.position = WindowPosition::centered(MonitorSelection::of(monitor));
  w.mode = WindowMode::windowed();
  w.resizable = false;
  w.window_level = WindowLevel::AlwaysOnTop;
  return w;
}

engine::ui::Node full_window_node() {
  engine::ui::Node node;
  node.width = engine::ui::Val::percent(100);
  node.height = engine::ui::Val::percent(100);
  node.justify_content = engine::ui::JustifyContent::Center;
  node.align_items = engine::ui::AlignItems::Center;
  return node;
}

void spawn_immersive_asset(World& world, const common_kox::data::ImmersiveAsset& asset) {
  common_kox::print_line(
      fmt::format("Adding immersive asset: {}", common_kox::json::debug_text(asset)));
  immersive_environment::spawn_immersive_asset(world, asset);
}

void observe_setup_camera_trigger(Trigger<data::SetupCameraTrigger> trigger, World& world) {
  auto commands = world.commands();
  if (!is_openxr_mode(world)) {
    // The window: the existing primary one takes the settings, else a new one is made.
    const auto primaries = primary_windows(world);
    Entity window_entity;
    if (primaries.size() == 1) {
      window_entity = primaries.front();
      *world.get_mut<Window>(window_entity) = trigger->window;
    } else {
      window_entity =
          commands
              .spawn(trigger->window, MonitorRef{trigger->monitor}, PrimaryWindow{},
                     engine::window::CursorIcon{engine::window::SystemCursorIcon::Pointer})
              .id();
    }

    engine::render::Camera camera;
    camera.clear_color = engine::render::ClearColorConfig::custom(engine::render::Color::black());
    camera.target = engine::render::RenderTarget::window(window_entity);
    camera.hdr = true;
    engine::render::PerspectiveProjection projection;
    projection.fov = rendering_window_manager::stored_camera_fov(world) * kDegreesToRadians;
    projection.aspect_ratio = 1.0f;
    projection.near = 0.1f;
    projection.far = 1000.0f;
    const Entity camera_entity =
        commands
            .spawn(camera, engine::render::Camera3d{},
                   engine::transform::Transform::from_xyz(0, 0, 5),
                   engine::transform::GlobalTransform{},
                   engine::render::Projection::perspective(projection),
                   input_controller::InputControllableEntity{}, engine::ui::IsDefaultUiCamera{})
            .id();
    world.resource_mut<data::AppState>().camera_entity = camera_entity;

    commands.spawn(full_window_node(), LoadingScreen{})
        .with_child(engine::ui::Node{}, engine::ui::Text{.text = "Loading..."});
    commands.spawn(full_window_node(), RecenterOverlay{}, engine::render::Visibility::Hidden)
        .with_child(engine::ui::Node{},
                    engine::ui::Text{.text = "Recenter to view the screens\n(Disable Recenter "
                                             "hint from RiRidid Menu)",
                                     .color = engine::render::Color::white()});
  }

  if (const auto* cli = world.get_resource<common_kox::data::CliArgs>()) {
    const auto assets = cli->immersive_assets;
    for (const auto& asset : assets) spawn_immersive_asset(world, asset);
  }
  commands.trigger(data::InitialRenderingMonitorsTrigger{});
}

bool should_track_monitors(World& world) {
  const auto* state = world.get_resource<data::AppState>();
  return state && !state->window_ready;
}

}  // namespace

bool is_openxr_mode(World& world) {
  if (const auto* device = world.get_resource<data::ArSpaceDevice>()) return device->is_openxr();
  if (const auto* cli = world.get_resource<common_kox::data::CliArgs>()) {
    if (cli->ar_device && cli->ar_device->is<ar_driver_utils::ar_device::OpenXR>()) return true;
  }
  if (const auto* args = world.get_resource<data::RiRididArgs>(); args && args->ar_device_type) {
    std::string text = *args->ar_device_type;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "openxr";
  }
  return false;
}

namespace {

// Update, while `window_ready` is false: one monitor-choice attempt; on success the window
// settings and SetupCameraTrigger.
void track_monitors(World& world) {
  auto& attempts = world.local<MonitorAttempts>();
  if (attempts.gave_up) return;
  if (is_openxr_mode(world)) {
    world.resource_mut<data::AppState>().window_ready = true;
    world.trigger(data::SetupCameraTrigger{Window{}, Entity::placeholder()});
    return;
  }
  const common_kox::data::CliArgs no_record;
  const auto* stored = world.get_resource<common_kox::data::CliArgs>();
  const auto& cli = stored ? *stored : no_record;

  const auto chosen = choose_monitor(world, cli);
  if (!chosen) {
    const auto limits = world.get_resource<MonitorChoiceLimits>()
                            ? *world.get_resource<MonitorChoiceLimits>()
                            : MonitorChoiceLimits{};
    const auto now = std::chrono::steady_clock::now();
    if (!attempts.first_failure) attempts.first_failure = now;
    ++attempts.failed;
    // Past the counted attempts the choice keeps trying quietly until its time is up.
    if (attempts.failed <= limits.attempts) log()->error("No monitor found");
    if (attempts.failed >= limits.attempts && now - *attempts.first_failure >= limits.time) {
      attempts.gave_up = true;
      give_up_monitor_choice(world, cli);
    }
    return;
  }

  const auto* monitor = world.get<engine::window::Monitor>(*chosen);
  common_kox::print_line(
      fmt::format("Selected Monitor: {}", monitor && monitor->name ? *monitor->name : "<no name>"));
  const Window window = ar_space_window(*chosen);
  if (auto& desired = world.resource_mut<DesiredMonitor>(); !desired.monitor) {
    desired.monitor = engine::window::MonitorSelection::of(*chosen);
  }
  world.resource_mut<data::AppState>().window_ready = true;
  world.trigger(data::SetupCameraTrigger{window, *chosen});
}

// Update: "move" while a mouse button goes down, "pointer" once one comes up.
void update_cursor_icon(World& world) {
  const auto* buttons =
      world.get_resource<engine::input::ButtonInput<engine::input::MouseButton>>();
  if (!buttons) return;
  using engine::input::MouseButton;
  const std::initializer_list<MouseButton> watched = {MouseButton::Left, MouseButton::Right,
                                                      MouseButton::Middle};
  std::optional<engine::window::SystemCursorIcon> icon;
  if (std::any_of(watched.begin(), watched.end(),
                  [&](MouseButton b) { return buttons->just_released(b); })) {
    icon = engine::window::SystemCursorIcon::Pointer;
  } else if (std::any_of(watched.begin(), watched.end(),
                         [&](MouseButton b) { return buttons->just_pressed(b); })) {
    icon = engine::window::SystemCursorIcon::Move;
  }
  if (!icon) return;
  std::vector<Entity> windows;
  for (auto [e, w] : world.query<const Window>()) windows.push_back(e);
  for (Entity e : windows) world.insert(e, engine::window::CursorIcon{*icon});
}

// Update: the recenter hint follows AppState.
void update_recenter_overlay_visibility(World& world) {
  const auto* state = world.get_resource<data::AppState>();
  const bool show = state && state->show_recenter_hint;
  std::vector<Entity> overlays;
  for (auto [e, o] : world.query<const RecenterOverlay>()) overlays.push_back(e);
  for (Entity e : overlays) {
    world.insert(e,
                 show ? engine::render::Visibility::Visible : engine::render::Visibility::Hidden);
  }
}

// Update: closing the primary window asks the app to exit.
void handle_window_close(World& world) {
  for (const auto& request : world.read_messages<engine::window::WindowCloseRequested>()) {
    if (world.has<PrimaryWindow>(request.window)) {
      world.write_message(engine::app::AppExit::success());
    }
  }
}

// Last: PipelinesReady follows the render layer's pipeline status.
void update_pipelines_ready(World& world) {
  auto* ready = world.get_resource_mut<PipelinesReady>();
  if (!ready) return;
  // Without a render layer (the OpenXR path) no pipeline of ours can be waiting.
  const auto* status = world.get_resource<engine::render::PipelineStatus>();
  ready->ready = !status || status->ready();
}

// Update: borderless full screen from the 5th counted frame with ready pipelines.
void set_full_screen_on_windows_after_delay(World& world) {
  struct State {
    std::uint32_t frames = 0;
    bool done = false;
  };
  auto& state = world.local<State>();
  const auto* desired = world.get_resource<DesiredMonitor>();
  if (state.done || !desired || !desired->monitor) return;
  const auto primaries = primary_windows(world);
  if (primaries.size() != 1) return;
  ++state.frames;
  const auto* pipelines = world.get_resource<PipelinesReady>();
  const bool ready = !pipelines || pipelines->ready;
  // The delay is counted in frames: they keep coming until it is over.
  engine::app::request_next_frame(world);
  if (state.frames < kFullScreenFrames || !ready) return;

  const auto monitor = *world.resource_mut<DesiredMonitor>().monitor;
  world.resource_mut<DesiredMonitor>().monitor.reset();
  common_kox::print_line(
      fmt::format("Setting borderless (frame: {}, pipelines ready: {})", state.frames, ready));
  world.get_mut<Window>(primaries.front())->mode =
      engine::window::WindowMode::borderless_fullscreen(monitor);
  state.done = true;
  common_kox::print_line("Auto-triggering BackToRiRidid hotkey");
  world.write_message(data::HotKeyEvent{common_kox::data::HotKeyAction::BackToRiRidid});
}

// Update: the loading screen goes on the 30th frame with ready pipelines.
void remove_windows_loading_state(World& world) {
  auto& frames = world.local<std::uint8_t>();
  if (frames > kLoadingFrames) return;
  engine::app::request_next_frame(world);  // the frames are counted: they keep coming
  const auto* pipelines = world.get_resource<PipelinesReady>();
  if (pipelines && pipelines->ready) ++frames;
  if (frames != kLoadingFrames) return;
  // Counted past the threshold so that the screen is removed once.
  ++frames;
  common_kox::print_line("Pipelines is ready");
  std::vector<Entity> screens;
  for (auto [e, s] : world.query<const LoadingScreen>()) screens.push_back(e);
  for (Entity e : screens) world.commands().entity(e).despawn();
}

}  // namespace

void SetupPlugin::build(engine::app::App& app) {
  using namespace engine::app;
  app.insert_resource(DesiredMonitor{});
  app.init_resource<MonitorChoiceLimits>();
  app.add_plugins(immersive_environment::ImmersiveEnvironmentPlugin{});
  app.add_message<data::HotKeyEvent>();
  app.add_message<AppExit>();
  app.add_message<engine::window::WindowCloseRequested>();
  app.add_observer(observe_setup_camera_trigger);
  app.add_observer(observe_initial_rendering_monitors_trigger);
  app.add_systems(
      Update, system(track_monitors).run_if(should_track_monitors).named("track_monitors"),
      system(update_cursor_icon)
          .run_if(input_controller::pointer_allowed)
          .named("update_cursor_icon"),
      system(update_recenter_overlay_visibility).named("update_recenter_overlay_visibility"),
      system(handle_window_close).named("handle_window_close"));
  app.add_systems(Last, system(update_pipelines_ready).named("update_pipelines_ready"));
  app.add_systems(Update,
                  system(set_full_screen_on_windows_after_delay)
                      .named("set_full_screen_on_windows_after_delay"),
                  system(remove_windows_loading_state).named("remove_windows_loading_state"));
  app.insert_resource(PipelinesReady{false});
}

}  // namespace xr_stage::stage_plugins::setup
