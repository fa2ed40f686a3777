#pragma once
// What layout hands to extraction within one frame. Not for other modules.

#include <tuple>
#include <utility>
#include <vector>

#include "engine/text/text.h"
#include "engine/ui/ui.h"

namespace engine::ui::detail {

/// The results of one layout pass.
struct UiPass {
  std::vector<std::pair<ecs::Entity, ComputedNode>> computed;
  std::vector<std::tuple<ecs::Entity, glm::vec2, text::TextLayout>> texts;  // content origin
  std::vector<std::pair<ecs::Entity, ecs::Entity>> roots;                   // root, camera
};

/// The laid-out text of a node (its glyphs from the content box's top-left), kept for drawing.
struct ComputedText {
  glm::vec2 origin{0.0f};
  text::TextLayout layout;
};

/// The roots laid out this frame, each with its camera, in drawing order (a resource).
struct UiFrame {
  std::vector<std::pair<ecs::Entity, ecs::Entity>> roots;
};

/// The camera a root draws on when it names none.
std::optional<ecs::Entity> default_camera(ecs::World& world);
void run_layout(ecs::World& world, UiPass& pass);

}  // namespace engine::ui::detail
