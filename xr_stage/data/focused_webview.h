#pragma once
// The web surface that holds the browser's keyboard focus. Its own header, so that the browser
// panel, the web windows and the 3D input gate can share it without depending on one another.

#include <optional>

#include "engine/ecs/entity.h"

namespace xr_stage::data {

/// The web panel that holds the browser's keyboard focus, when one does.
struct FocusedWebview {
  std::optional<engine::ecs::Entity> panel;
};

}  // namespace xr_stage::data
