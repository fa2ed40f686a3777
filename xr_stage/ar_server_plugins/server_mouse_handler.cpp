#include "xr_stage/ar_server_plugins/server_mouse_handler.h"

#include <cmath>
#include <limits>

#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/common_kox/numeric.h"
#include "xr_stage/ar_server_plugins/log.h"

namespace xr_stage::ar_server_plugins {
namespace {

using engine::ecs::World;

// Whole units of `value` (toward zero, within the integer range); the rest stays in `value`.
std::int32_t take_whole(float& value) {
  if (!std::isfinite(value)) {
    value = 0.0f;
    return 0;
  }
  const float whole = std::trunc(value);
  value -= whole;
  return common_kox::saturating_cast<std::int32_t>(whole);
}

void handle(MouseEventHandler& mouse, const glm::quat& q, bool paused) {
  if (paused) {
    // A paused tracker sends the identity: start afresh when it resumes instead of jumping. An
    // identity pose while not paused is a real pose and counts like any other.
    mouse.last_orientation.reset();
    mouse.carry_x = mouse.carry_y = 0.0f;
    return;
  }
  if (!mouse.last_orientation) {
    mouse.last_orientation = q;
    return;
  }
  glm::quat d = glm::conjugate(*mouse.last_orientation) * q;
  mouse.last_orientation = q;
  if (d.w < 0.0f) d = -d;
  const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  float rx = 0.0f, ry = 0.0f;
  if (s >= 1e-8f) {
    const float angle = 2.0f * std::atan2(s, d.w);
    rx = d.x / s * angle;
    ry = d.y / s * angle;
  }
  const float sign = mouse.invert ? 1.0f : -1.0f;
  mouse.carry_x += sign * ry * mouse.sensitivity;
  mouse.carry_y += sign * rx * mouse.sensitivity;
  const auto dx = take_whole(mouse.carry_x);
  const auto dy = take_whole(mouse.carry_y);
  if ((dx != 0 || dy != 0) && !mouse.use_hid_driver && mouse.injector) {
    platform::InputEvent move;
    move.kind = platform::InputEvent::Kind::MoveBy;
    move.x = dx;
    move.y = dy;
    // A refused move is lost; the next pose moves from wherever the pointer is.
    (void)mouse.injector->send(move);
  }
}

// PreUpdate: each UpdateImu moves the pointer by the rotation since the previous one.
void mouse_server_event_system(World& world) {
  auto* mouse = world.get_resource_mut<MouseEventHandler>();
  const auto* state = world.get_resource<
      persistent_store::Persistent<ar_driver_utils::data::GlassStatePersistent>>();
  const bool paused = state && state->get().pause_3dof;
  for (const auto& event : world.read_messages<ar_driver_utils::FusionEvent>()) {
    const auto* imu = std::get_if<ar_driver_utils::fusion_event::UpdateImu>(&event);
    if (!imu || !mouse) continue;
    const auto& o = imu->orientation;
    handle(*mouse, glm::quat(o[3], o[0], o[1], o[2]), paused);
  }
}

}  // namespace

void ServerMouseHandler::build(engine::app::App& app) {
  app.add_message<ar_driver_utils::FusionEvent>();
  app.add_message<engine::app::AppExit>();
  MouseEventHandler handler;
  if (use_hid_driver) {
    server_mouse_handler_log()->warn(
        "use_hid_driver is set: the pointer is not moved in this mode");
  } else if (auto made = platform::input_injector()) {
    handler.injector = std::move(*made);
  } else {
    server_mouse_handler_log()->error("Failed to create the input injector: {}", made.error().text);
    app.world().write_message(engine::app::AppExit::error());
  }
  handler.sensitivity = sensitivity;
  handler.use_hid_driver = use_hid_driver;
  handler.invert = invert;
  app.insert_resource(std::move(handler));
  app.add_systems(
      engine::app::PreUpdate,
      engine::app::system(mouse_server_event_system).named("mouse_server_event_system"));
}

}  // namespace xr_stage::ar_server_plugins
