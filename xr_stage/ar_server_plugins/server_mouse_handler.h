#pragma once
// ServerMouseHandler: the server mode "mouse". The rotation between two head orientations moves
// the pointer: yaw horizontally, pitch vertically, `sensitivity` pointer units per radian. The
// rotation always takes the shorter way (q and -q are one orientation), fractions of a unit are
// carried so that slow turns still move the pointer, and while the glasses' 3DoF is paused (the
// tracker then sends the identity) the reference is dropped instead of jumping to it.

#include <cstdint>
#include <memory>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "engine/app/app.h"
#include "engine/ecs/world.h"
#include "platform/input_injection.h"

namespace xr_stage::ar_server_plugins {

/// The mouse mode's state.
struct MouseEventHandler {
  std::optional<glm::quat> last_orientation;
  std::shared_ptr<platform::InputInjector> injector;  // none with use_hid_driver
  float sensitivity = 2000.0f;
  bool use_hid_driver = false;
  bool invert = false;
  float carry_x = 0.0f;  // pointer units not yet moved
  float carry_y = 0.0f;
};

/// Takes the platform's input injector (unless `use_hid_driver`); when it cannot be made,
/// start-up ends with an error.
class ServerMouseHandler : public engine::app::Plugin {
 public:
  ServerMouseHandler(float sensitivity_, bool invert_, bool use_hid_driver_)
      : sensitivity(sensitivity_), invert(invert_), use_hid_driver(use_hid_driver_) {}
  void build(engine::app::App& app) override;

  float sensitivity = 2000.0f;
  bool invert = false;
  bool use_hid_driver = false;
};

}  // namespace xr_stage::ar_server_plugins
