#pragma once
// What the native services' tests build their cases from.

#include <cstdint>
#include <string>

#include "shared/common_kox/data/rendering_window.h"

namespace app::services::native::testing {

/// A display of the given size, named "DP-" + id.
inline common_kox::data::RenderingWindow monitor(std::uint32_t id, std::string friendly,
                                                 std::uint32_t width = 1920,
                                                 std::uint32_t height = 1080) {
  common_kox::data::RenderingWindow w;
  w.id = id;
  w.name = "DP-" + std::to_string(id);
  w.friendly_name = std::move(friendly);
  w.width = width;
  w.height = height;
  w.window_type = common_kox::data::rendering_window_type::Display{0.0f, 60.0f, false};
  return w;
}

}  // namespace app::services::native::testing
