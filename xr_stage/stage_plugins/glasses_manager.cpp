#include "xr_stage/stage_plugins/glasses_manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/app/frame_demand.h"
#include "engine/render/camera.h"
#include "engine/transform/transform.h"
#include "engine/ui/ui.h"
#include "glasses/ar_bridge/native.h"
#include "glasses/ar_bridge/orientation_math.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/json/debug_text.h"
#include "shared/common_kox/storage_manager.h"
#include "shared/ipc_messages/client_message.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/glass_setting_apply_gate.h"
#include "xr_stage/data/glass_state_runtime.h"
#include "xr_stage/stage_plugins/log.h"

namespace xr_stage::stage_plugins {

namespace ev = ar_driver_utils::fusion_event;
namespace cmd = ar_driver_utils::fusion_command;
namespace gs = ar_driver_utils::glass_setting;
namespace cm = ipc_messages::client_message;
using ar_driver_utils::FusionCommand;
using ar_driver_utils::FusionEvent;
using ar_driver_utils::GlassSettingKind;
using ar_driver_utils::data::GlassStatePersistent;
using data::GlassSettingApplyGate;
using data::GlassStateRuntime;
using engine::ecs::Entity;
using engine::ecs::With;
using engine::ecs::World;
using GlassState = persistent_store::Persistent<GlassStatePersistent>;

namespace {

constexpr double kFilmSettleSecs = 0.25;

void popup(World& world, std::string message, data::PopupKind kind = data::PopupKind::Bottom) {
  world.commands().trigger(data::ShowPopupTrigger{std::move(message), kind});
}

// Whether a fixed step has work: events of the glasses or commands to them wait.
bool fixed_work_waiting(World& world) {
  const auto* pending = world.get_resource<PendingFusionCommands>();
  if (pending && !pending->commands.empty()) return true;
  auto* bridge = world.get_resource_mut<ar_bridge::ArBridge>();
  return bridge && bridge->events().len() > 0;
}

// Frame time handed out in fixed steps; each step runs the two fixed schedules.
void run_fixed_steps(engine::app::App& app, World& world) {
  const auto* time = world.get_resource<engine::time::Time>();
  auto* clock = world.get_resource_mut<FixedStepClock>();
  if (!time || !clock || clock->period <= engine::time::Duration::zero()) return;
  clock->carried += time->delta();
  // A stall does not build a backlog: at most a few steps per frame.
  int steps = 0;
  while (clock->carried >= clock->period && steps < 8) {
    clock->carried -= clock->period;
    ++steps;
  }
  if (clock->carried >= clock->period) clock->carried %= clock->period;
  if (steps == 0 && fixed_work_waiting(world)) {
    // A frame that came sooner than a step (a monitor faster than the steps) leaves the news of
    // the glasses for the next step: the loop wakes at that step's time.
    engine::app::request_update_in(world, clock->period - clock->carried);
  }
  for (int i = 0; i < steps; ++i) {
    world.resource_mut<FixedStepClock>().elapsed_secs +=
        std::chrono::duration<double>(world.resource<FixedStepClock>().period).count();
    app.run_schedule(FixedPreUpdate);
    app.run_schedule(FixedUpdate);
  }
}

void collect_fusion_commands(World& world) {
  auto& pending = world.resource_mut<PendingFusionCommands>();
  for (const auto& command : world.read_messages<FusionCommand>())
    pending.commands.push_back(command);
}

// Per camera, where it stood relative to the anchor when positional tracking took it over, so
// that a second camera keeps its own place instead of jumping onto the first one's.
using CameraOffsets = std::unordered_map<Entity, glm::vec3>;

// The least turn (radians) and shift (metres) of the head that moves the camera, about one pixel
// of the glasses' view (1920 pixels across some 46 degrees): below them the sensor's noise and
// drift would redraw a still scene again and again.
constexpr float kLeastTurn = 4e-4f;
constexpr float kLeastShift = 5e-4f;

bool turned_enough(const glm::quat& from, const glm::quat& to) {
  // The turn between the two, from the relative rotation's axis part: unlike the acos of a dot
  // product it stays exact for tiny angles.
  const glm::quat relative = glm::conjugate(from) * to;
  const float axis = glm::length(glm::vec3(relative.x, relative.y, relative.z));
  return 2.0f * std::atan2(axis, std::abs(relative.w)) >= kLeastTurn;
}

template <class V>
bool all_finite(const V& v) {
  for (int i = 0; i < V::length(); ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

void apply_orientation(World& world, const ev::UpdateImu& update,
                       const GlassStatePersistent& state) {
  auto& runtime = world.resource_mut<GlassStateRuntime>();
  auto& offsets = world.local<CameraOffsets>();
  const glm::quat orientation = ar_bridge::from_xyzw(update.orientation);
  runtime.imu_orientation = orientation;
  const bool track_position = update.position && !state.pause_6dof;
  for (auto [entity, transform] :
       world.query<engine::transform::Transform, With<engine::render::Camera>>()) {
    const glm::quat relative = glm::conjugate(runtime.reference_orientation) * orientation;
    const ar_bridge::YawPitchRoll angles = ar_bridge::euler_yxz(relative);
    const auto mapped = state.apply_axis_pairs(angles.yaw, angles.pitch, angles.roll);
    const glm::quat turned =
        runtime.base_rotation * ar_bridge::from_euler_yxz(mapped.yaw, mapped.pitch, mapped.roll);
    // A huge sensitivity overflows the angles or the position: the camera keeps its last pose
    // rather than taking one that is not a number.
    if (all_finite(turned) && turned_enough(transform.rotation, turned)) {
      transform.rotation = turned;
    }
    if (!track_position) continue;
    const auto& raw = *update.position;
    const glm::vec3 p = glm::vec3(raw[0], raw[1], raw[2]) * state.six_dof_sensitivity;
    if (!all_finite(p)) continue;
    if (!runtime.six_dof_active) {
      glasses_manager_log()->info("Starting 6dof tracking");
      runtime.six_dof_active = true;
      runtime.six_dof_position = p;
      runtime.six_dof_origin = p;
      runtime.base_translation = transform.translation;
      offsets.clear();
      offsets[entity] = glm::vec3(0.0f);
      popup(world, "6dof tracking activated");
      continue;
    }
    runtime.six_dof_position = p;
    const glm::vec3 moved =
        runtime.base_translation + runtime.base_rotation * (p - runtime.six_dof_origin);
    auto offset = offsets.find(entity);
    if (offset == offsets.end())
      offset = offsets.emplace(entity, transform.translation - moved).first;
    const glm::vec3 placed = moved + offset->second;
    if (glm::distance(placed, transform.translation) >= kLeastShift) transform.translation = placed;
  }
}

std::vector<Entity> status_texts(World& world) {
  std::vector<Entity> out;
  for (auto [entity, marker] : world.query<const CalibrationProgress>()) out.push_back(entity);
  return out;
}

void spawn_status_text(World& world) {
  engine::ui::Node node;
  node.position_type = engine::ui::PositionType::Absolute;
  node.left = engine::ui::Val::percent(50.0f);
  node.bottom = engine::ui::Val::px(48.0f);
  engine::ui::Text text;
  text.text = calibration_status_text(0.0f);
  text.font_size = 28.0f;
  // Over the settings window's dock and dialogs, which would hide it.
  world.commands().spawn(node, text, engine::text::TextLayout{}, CalibrationProgress{},
                         engine::ui::AboveGui{});
}

std::optional<std::uint8_t> low_byte(const std::optional<std::int32_t>& value) {
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(*value) & 0xFFu);
}

struct LoaderRun {
  bool state_exists;
};

void on_connected(World& world, const std::string& model, LoaderRun& run) {
  if (run.state_exists) {
    common_kox::print_line("No need to spawn glasses local state");
    return;
  }
  GlassState state = ar_driver_utils::data::load_glass_state(
      model, common_kox::storage_manager::base_storage_directory_or_stop());
  world.resource_mut<GlassStateRuntime>().reset();
  // Settings the gate believes applied belonged to whatever glasses were there before.
  world.resource_mut<GlassSettingApplyGate>().forget_all_applied();
  state.get_mut().ensure_default_axis_pairs();
  common_kox::print_line(
      fmt::format("Glasses local state: {}", common_kox::json::debug_text(state.get())));
  world.commands().insert_resource(std::move(state));
  run.state_exists = true;
  popup(world, "Glasses connected");
}

void on_disconnected(World& world, const std::string& key, LoaderRun& run) {
  common_kox::print_line(fmt::format("Glasses disconnected: {}", key));
  popup(world, "Glasses disconnected");
  world.resource_mut<GlassSettingApplyGate>().forget_all_applied();
  if (!run.state_exists) return;
  world.commands().remove_resource<GlassState>();
  world.resource_mut<GlassStateRuntime>().reset();
  run.state_exists = false;
}

void on_setting(World& world, const ar_driver_utils::GlassSetting& setting) {
  auto& gate = world.resource_mut<GlassSettingApplyGate>();
  auto& runtime = world.resource_mut<GlassStateRuntime>();
  gate.record(setting);
  if (const auto* film = std::get_if<gs::ElectrochromicFilm>(&setting)) {
    runtime.film_level = film->level;
    if (!runtime.auto_film_cleared) runtime.saved_film_level = film->level;
  } else if (const auto* brightness = std::get_if<gs::Brightness>(&setting)) {
    // A value reported while the user's own change is on its way is not shown.
    if (!gate.has_pending(GlassSettingKind::Brightness)) runtime.brightness = brightness->level;
  }
}

void handle_event(World& world, const FusionEvent& event, LoaderRun& run) {
  auto& runtime = world.resource_mut<GlassStateRuntime>();
  if (const auto* p = std::get_if<ev::CalibrationProgress>(&event)) {
    runtime.calibration_progress = p->progress;
    for (auto [entity, text] : world.query<engine::ui::Text, With<CalibrationProgress>>()) {
      text.text = calibration_status_text(p->progress);
    }
  } else if (const auto* started = std::get_if<ev::CalibrationStarted>(&event)) {
    runtime.calibrating = started->running;
    if (started->running) {
      if (status_texts(world).empty()) {
        world.write_message(ipc_messages::ClientMessage{cm::CalibrationStarted{}});
        spawn_status_text(world);
      }
    } else {
      runtime.calibration_progress.reset();
      for (Entity e : status_texts(world)) {
        world.commands().entity(e).despawn();
        world.write_message(ipc_messages::ClientMessage{cm::CalibrationComplete{}});
      }
    }
  } else if (const auto* calibrated = std::get_if<ev::Calibrated>(&event)) {
    common_kox::print_line(fmt::format("Glasses calibrated: {}", calibrated->calibrated));
    if (!calibrated->calibrated)
      popup(world, "Glasses not calibrated, please calibrate them on a flat surface");
    runtime.calibrated = calibrated->calibrated;
  } else if (const auto* connected = std::get_if<ev::GlassConnected>(&event)) {
    on_connected(world, connected->name, run);
  } else if (const auto* gone = std::get_if<ev::GlassDisconnected>(&event)) {
    on_disconnected(world, gone->name, run);
  } else if (event.is<ev::VitureStatReport>()) {
    world.write_message(ipc_messages::ClientMessage{cm::GlassesFusionEvent{event}});
  } else if (const auto* error = std::get_if<ev::Error>(&event)) {
    popup(world, error->text, data::PopupKind::Error);
  } else if (const auto* supported = std::get_if<ev::SupportedGlassSettings>(&event)) {
    const auto find = [&](GlassSettingKind kind) -> const ev::SupportedSetting* {
      for (const auto& entry : supported->settings) {
        if (entry.first == kind) return &entry;
      }
      return nullptr;
    };
    const auto* film = find(GlassSettingKind::ElectrochromicFilm);
    runtime.film_supported = film != nullptr;
    runtime.film_level_max = film ? low_byte(film->second) : std::nullopt;
    const auto* brightness = find(GlassSettingKind::Brightness);
    runtime.brightness_supported = brightness != nullptr;
    runtime.brightness_max = brightness ? low_byte(brightness->second) : std::nullopt;
  } else if (const auto* setting = std::get_if<ev::GlassSetting>(&event)) {
    on_setting(world, setting->setting);
  } else if (const auto* failed = std::get_if<ev::GlassSettingReadFailed>(&event)) {
    // The glasses could not confirm the kind's value: a later request must be sent again.
    world.resource_mut<GlassSettingApplyGate>().forget_applied(failed->kind);
  }
}

}  // namespace

std::string calibration_status_text(float progress) {
  const float percent = progress * 100.0f;
  const int shown = std::isnan(percent) ? 0 : static_cast<int>(std::clamp(percent, 0.0f, 255.0f));
  return fmt::format("Calibrating {}%", shown);
}

namespace {

// Fixed pre-update: commands to the bridge, one due setting, then the bridge's events.
void glasses_event_system(World& world) {
  auto* bridge = world.get_resource_mut<ar_bridge::ArBridge>();
  auto& gate = world.resource_mut<GlassSettingApplyGate>();
  const auto* clock = world.get_resource<FixedStepClock>();
  const double now = clock ? clock->elapsed_secs : 0.0;

  send_fusion_commands(
      bridge, gate, std::exchange(world.resource_mut<PendingFusionCommands>().commands, {}), now);

  if (!bridge) return;
  while (auto event = bridge->try_receive_event()) {
    if (const auto* update = std::get_if<ev::UpdateImu>(&*event)) {
      const auto* state = world.get_resource<GlassState>();
      // Without the glasses' state, or while head tracking is paused, the update is dropped
      // and the rest waits for the next step.
      if (!state || state->get().pause_3dof) return;
      apply_orientation(world, *update, state->get());
    } else {
      world.write_message(std::move(*event));
    }
  }
}

// Fixed update: reacts to the republished `FusionEvent` messages.
void glass_state_loader(World& world) {
  std::vector<FusionEvent> events;
  for (const auto& event : world.read_messages<FusionEvent>()) events.push_back(event);
  LoaderRun run{world.has_resource<GlassState>()};
  // Every event of the batch is handled, a second connection included.
  for (const auto& event : events) handle_event(world, event, run);
}

// Per frame: at most one due setting from the apply gate.
void flush_glass_setting_applies(World& world) {
  const auto* time = world.get_resource<engine::time::Time>();
  const double now = time ? time->elapsed_secs() : 0.0;
  if (auto due = world.resource_mut<GlassSettingApplyGate>().take_due(now)) {
    send_fusion_command(world.get_resource_mut<ar_bridge::ArBridge>(),
                        cmd::ApplyGlassSetting{*due});
  }
  // The next setting leaves at its time, whether or not anything else wakes the loop then.
  if (const auto at = world.resource<GlassSettingApplyGate>().next_due_at()) {
    engine::app::request_update_in_secs(world, *at - now);
  }
}

// Per frame: darkens the film while a screen is in view and clears it otherwise.
void auto_electrochromic_film_system(World& world) {
  struct FilmMemory {
    std::optional<bool> last_seen_in_view;
    double changed_at = 0.0;
    std::optional<bool> last_applied_in_view;
  };
  auto& memory = world.local<FilmMemory>();
  const auto* state = world.get_resource<GlassState>();
  auto& runtime = world.resource_mut<GlassStateRuntime>();
  if (!state || !runtime.film_supported || !state->get().auto_electrochromic_film) {
    memory.last_seen_in_view.reset();
    memory.last_applied_in_view.reset();
    return;
  }
  const auto* app_state = world.get_resource<data::AppState>();
  const bool in_view = app_state && app_state->screens_in_view;
  const auto* time = world.get_resource<engine::time::Time>();
  const double now = time ? time->elapsed_secs() : 0.0;
  if (memory.last_seen_in_view != in_view) {
    memory.last_seen_in_view = in_view;
    memory.changed_at = now;
  }
  if (memory.last_applied_in_view == in_view) return;
  if (now - memory.changed_at < kFilmSettleSecs) {
    // The view has to hold still for the settle time: look again when it is over.
    engine::app::request_update_in_secs(world, memory.changed_at + kFilmSettleSecs - now);
    return;
  }
  memory.last_applied_in_view = in_view;
  engine::app::request_next_frame(world);  // the command is taken up by the next frame
  if (in_view) {
    const auto level = runtime.saved_film_level ? runtime.saved_film_level : runtime.film_level_max;
    if (level) {
      world.write_message(FusionCommand{cmd::ApplyGlassSetting{gs::ElectrochromicFilm{*level}}});
      runtime.film_level = *level;
    }
    runtime.auto_film_cleared = false;
  } else {
    if (runtime.film_level && !runtime.auto_film_cleared)
      runtime.saved_film_level = runtime.film_level;
    world.write_message(FusionCommand{cmd::ApplyGlassSetting{gs::ElectrochromicFilm{0}}});
    runtime.film_level = 0;
    runtime.auto_film_cleared = true;
  }
}

}  // namespace

void GlassesManagerPlugin::build(engine::app::App& app) {
  app.init_resource<GlassSettingApplyGate>();
  // Normally inserted by the resource registration; the systems need it from their first run.
  app.init_resource<GlassStateRuntime>();
  app.init_resource<PendingFusionCommands>();
  app.add_message<FusionCommand>();
  app.add_message<FusionEvent>();
  app.add_message<ipc_messages::ClientMessage>();
  if (!app.world().has_resource<FixedStepClock>()) {
    app.init_resource<FixedStepClock>();
    app.add_systems(engine::app::PreUpdate, engine::app::system([&app](World& world) {
                                              run_fixed_steps(app, world);
                                            }).named("run_fixed_steps"));
  }
  app.add_systems(engine::app::PreUpdate, engine::app::system(collect_fusion_commands)
                                              .named("collect_fusion_commands")
                                              .before("run_fixed_steps"));
  app.add_systems(FixedPreUpdate,
                  engine::app::system(glasses_event_system).named("glasses_event_system"));
  // A new pose (or any news of the glasses) wakes a loop that sleeps.
  if (auto* bridge = app.world().get_resource_mut<ar_bridge::ArBridge>()) {
    engine::app::wake_on_arrival(app.world(), bridge->events());
  }
  app.add_systems(FixedUpdate, engine::app::system(glass_state_loader).named("glass_state_loader"));
  app.add_systems(
      engine::app::Update,
      engine::app::system(flush_glass_setting_applies).named("flush_glass_setting_applies"),
      engine::app::system(auto_electrochromic_film_system)
          .named("auto_electrochromic_film_system"));
}

void send_fusion_command(ar_bridge::ArBridge* bridge, FusionCommand command) {
  common_kox::print_line(
      fmt::format("Sending fusion command: {}", common_kox::json::debug_text(command)));
  if (bridge) bridge->send_command(std::move(command));
}

void send_fusion_commands(ar_bridge::ArBridge* bridge, GlassSettingApplyGate& gate,
                          std::vector<FusionCommand> commands, double now) {
  for (auto& command : commands) {
    if (const auto* apply = std::get_if<cmd::ApplyGlassSetting>(&command)) {
      gate.request(apply->setting, now);
    } else {
      send_fusion_command(bridge, std::move(command));
    }
  }
  if (auto due = gate.take_due(now)) send_fusion_command(bridge, cmd::ApplyGlassSetting{*due});
}

}  // namespace xr_stage::stage_plugins
