#pragma once
// GpuPanelMaterialPlugin: the material of monitor and window panels, their image with rounded,
// anti-aliased corners, drawn from both sides.

#include <cstdint>
#include <optional>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/render/image.h"
#include "engine/render/material.h"

namespace xr_stage::data {

/// The panel shaders' uniform block (16 bytes).
struct GpuPanelParams {
  float corner_radius = 0.015f;  // in units of the panel's height; 0 or less: square corners
  float aspect = 1.0f;           // panel width / height
  float _pad[2] = {0.0f, 0.0f};
  bool operator==(const GpuPanelParams&) const = default;
};
static_assert(sizeof(GpuPanelParams) == 16);

/// A panel's material: its image (the engine's white image when there is none) and params.
struct GpuPanelMaterial {
  GpuPanelParams params;
  engine::assets::Handle<engine::render::Image> texture;

  static engine::render::ShaderRef shader();
  static constexpr std::uint32_t texture_count = 1;
  engine::render::MaterialData describe() const;
};

/// The params a panel of this size gets: its own radius where it has a usable one, else 0.015;
/// the aspect 1 for a height that is practically 0.
GpuPanelParams panel_params(float width, float height,
                            std::optional<float> corner_radius = std::nullopt);

class GpuPanelMaterialPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::data
