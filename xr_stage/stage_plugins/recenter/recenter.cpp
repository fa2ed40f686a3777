#include "xr_stage/stage_plugins/recenter/recenter.h"

#include <array>
#include <cstddef>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "engine/render/camera.h"
#include "engine/transform/transform.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/glass_state_runtime.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/input_controller/input_gate.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"

namespace xr_stage::stage_plugins::recenter {
namespace {

using engine::ecs::Entity;
using engine::ecs::With;
using engine::ecs::Without;
using engine::ecs::World;
using engine::input::KeyCode;
using engine::transform::Transform;
using web_window_manager::WebWindowRoot;

constexpr float kDistance = 5.0f;  // world units in front of the panel
constexpr std::array<KeyCode::Code, 9> kDigits{KeyCode::Digit1, KeyCode::Digit2, KeyCode::Digit3,
                                               KeyCode::Digit4, KeyCode::Digit5, KeyCode::Digit6,
                                               KeyCode::Digit7, KeyCode::Digit8, KeyCode::Digit9};

struct Target {
  glm::vec3 translation;
  glm::quat rotation;
  bool web = false;
};

// Where the next request goes; survives frames while the list is rebuilt each frame.
struct RecenterIndex {
  std::size_t value = 0;
};

std::vector<Target> targets(World& world) {
  std::vector<Target> out;
  for (auto [e, t, info] : world.query<const Transform, const data::VideoRendererInfo,
                                       Without<engine::render::Camera>, Without<WebWindowRoot>>()) {
    out.push_back({t.translation, t.rotation, false});
  }
  for (auto [e, t, root] :
       world.query<const Transform, const WebWindowRoot, Without<engine::render::Camera>>()) {
    out.push_back({t.translation, t.rotation, true});
  }
  return out;
}

// Reads and consumes this frame's requests.
bool requested(World& world) {
  bool any = false;
  for (const auto& e : world.read_messages<data::HotKeyEvent>()) {
    any |= e.action == common_kox::data::HotKeyAction::Recenter;
  }
  for (const auto& e : world.read_messages<data::ForceRecenterEvent>()) {
    (void)e;
    any = true;
  }
  return any;
}

// A monitor or window panel carries a half turn about x, so its visible face is its local −z;
// a web panel shows its local +z.
void facing(const Target& target, glm::vec3& normal, glm::vec3& up) {
  const float side = target.web ? 1.0f : -1.0f;
  normal = target.rotation * glm::vec3(0.0f, 0.0f, side);
  up = target.rotation * glm::vec3(0.0f, side, 0.0f);
}

std::optional<Entity> single_camera(World& world) {
  std::optional<Entity> found;
  int count = 0;
  for (auto [e, t] : world.query<const Transform, With<engine::render::Camera>>()) {
    found = e;
    ++count;
  }
  return count == 1 ? found : std::nullopt;
}

void move_camera_to(World& world, const Target& target) {
  const auto camera = single_camera(world);
  if (!camera) return;
  glm::vec3 normal;
  glm::vec3 up;
  facing(target, normal, up);
  auto* t = world.get_mut<Transform>(*camera);
  t->translation = target.translation + kDistance * normal;
  t->rotation = t->looking_at(target.translation, up).rotation;

  if (auto* glass = world.get_resource_mut<data::GlassStateRuntime>()) {
    glass->reference_orientation = glass->imu_orientation;
    glass->base_rotation = t->rotation;
    glass->six_dof_origin = glass->six_dof_active ? glass->six_dof_position : glm::vec3(0.0f);
    glass->base_translation = t->translation;
  }
}

}  // namespace

void RecenterPlugin::build(engine::app::App& app) {
  app.add_systems(engine::app::PostUpdate,
                  engine::app::system(recenter_screen).run_if(input_controller::input_allowed));
}

void recenter_screen(World& world) {
  const auto list = targets(world);
  if (list.empty()) return;  // the requests wait for a panel
  const std::size_t count = list.size();
  const bool asked = requested(world);
  auto& index = world.local<RecenterIndex>().value;

  const auto* keys = world.get_resource<engine::input::ButtonInput<KeyCode>>();
  bool digit = false;
  if (keys) {
    for (std::size_t n = 1; n <= kDigits.size(); ++n) {
      if (keys->just_pressed(kDigits[n - 1]) && count >= n) {
        index = n - 1;
        digit = true;
      }
    }
  }
  const auto* bindings = world.get_resource<persistent_store::Persistent<data::InputController>>();
  const bool binding = keys && bindings &&
                       data::bindings_pressed(bindings->get().key_bindings,
                                              data::InputControllerAction::Recenter, *keys);
  if (binding || asked) {
    index = (index + 1) % count;
    if (binding && asked) index = (index + 1) % count;
  } else if (digit) {
    if (index >= count) index = 0;
  } else {
    return;
  }
  move_camera_to(world, list[index]);
}

}  // namespace xr_stage::stage_plugins::recenter
