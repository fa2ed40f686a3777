#include "xr_stage/data/webview_rounded_panel_material.h"

#include "xr_stage/data/shaders_gen.h"

namespace xr_stage::data {

engine::render::ShaderRef WebviewRoundedExtension::shader() {
  return {{}, shaders::webview_rounded_panel_frag};
}

engine::render::MaterialData WebviewRoundedExtension::describe() const {
  engine::render::MaterialData m;
  m.set_uniform(params);
  m.textures = {page.id()};
  m.alpha_mode = engine::render::AlphaMode::Opaque;
  m.double_sided = true;
  return m;
}

void WebviewRoundedMaterialPlugin::build(engine::app::App& app) {
  engine::render::register_material<WebviewRoundedExtension>(app);
}

}  // namespace xr_stage::data
