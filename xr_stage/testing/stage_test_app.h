#pragma once
// A headless AR space for a plugin's tests: the engine app with the mesh, image and material
// assets, a private folder, and the helpers every stage test uses to step time, place a window
// and a camera, raise triggers, send picking events and record what the plugin raises. A test
// adds its plugin and the resources that plugin reads, then feeds input and reads the world.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/app/app.h"
#include "engine/ecs/observer.h"
#include "engine/picking/events.h"
#include "engine/render/camera.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/temp_folder.h"

namespace xr_stage::testing {

class StageTestApp {
 public:
  StageTestApp();
  StageTestApp(const StageTestApp&) = delete;
  StageTestApp& operator=(const StageTestApp&) = delete;

  engine::ecs::World& world() { return app.world(); }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) app.update();
  }
  /// Adds the clock, which then moves on by `frame` at every update.
  void step_time_by(std::chrono::nanoseconds frame);

  /// The primary window, `width` × `height` physical pixels.
  engine::ecs::Entity spawn_window(std::uint32_t width, std::uint32_t height);
  /// A camera drawing `width` × `height` with a perspective of `fov` radians and that aspect.
  static engine::render::Camera camera_of(std::uint32_t width, std::uint32_t height);
  static engine::render::Projection perspective(std::uint32_t width, std::uint32_t height,
                                                float fov);

  /// Raises `trigger` at once and gives back the console lines its observers printed.
  template <class T>
  std::string raise_printing(T trigger) {
    test_support::capture_stdout();
    world().trigger(std::move(trigger));
    return test_support::captured_stdout();
  }

  /// A picking event on `target` at `at` (logical pixels of `window`), its commands applied.
  template <class E>
  void send(engine::ecs::Entity target, E event, glm::vec2 at = {},
            engine::ecs::Entity window = engine::ecs::Entity::placeholder()) {
    world().trigger_targets(
        engine::picking::Pointer<E>{engine::picking::PointerId::mouse(),
                                    engine::picking::Location{window, at}, std::move(event)},
        target);
    world().flush();
  }
  void hover(engine::ecs::Entity target) { send(target, engine::picking::Over{}); }
  void unhover(engine::ecs::Entity target) { send(target, engine::picking::Out{}); }

  /// Every trigger of type T raised from now on.
  template <class T>
  const std::vector<T>& record() {
    auto log = std::make_shared<std::vector<T>>();
    records_.push_back(log);
    world().add_observer(
        [log](engine::ecs::Trigger<T> t, engine::ecs::World&) { log->push_back(t.event()); });
    return *log;
  }

  test_support::TempFolder folder;
  engine::app::App app;

 private:
  std::vector<std::shared_ptr<void>> records_;
};

}  // namespace xr_stage::testing
