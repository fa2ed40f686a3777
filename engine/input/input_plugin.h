#pragma once
// InputPlugin: registers the input messages and keeps ButtonInput<KeyCode>,
// ButtonInput<MouseButton>, AccumulatedMouseMotion and AccumulatedMouseScroll up to date from
// them at the start of every frame (PreUpdate).

#include "engine/app/app.h"
#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "engine/input/keyboard.h"
#include "engine/input/mouse.h"

namespace engine::input {

class InputPlugin : public app::Plugin {
 public:
  void build(app::App& app) override;
};

/// Name of the PreUpdate system that applies the input messages; order readers after it.
inline constexpr const char* input_system_name = "engine::input::apply_input";

/// Applies this frame's input messages to the resources (what InputPlugin runs in PreUpdate).
void apply_input(ecs::World& world);

}  // namespace engine::input
