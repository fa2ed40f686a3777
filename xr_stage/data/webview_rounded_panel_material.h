#pragma once
// WebviewRoundedMaterialPlugin: the material of web panels, the page with the same rounded
// corners as the captured panels.

#include <cstdint>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "xr_stage/data/gpu_panel_material.h"

namespace xr_stage::data {

/// A web panel's material: the page's image (filled by the browser panel) and the corner params.
struct WebviewRoundedExtension {
  GpuPanelParams params;
  engine::assets::Handle<engine::render::Image> page;

  static engine::render::ShaderRef shader();
  static constexpr std::uint32_t texture_count = 1;
  engine::render::MaterialData describe() const;
};

class WebviewRoundedMaterialPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::data
