#include <algorithm>

#include "engine/render/overlay.h"
#include "engine/render/render_plugin.h"
#include "engine/render/visibility.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_internal.h"

namespace engine::ui {
namespace {

void draw_node(ecs::World& world, ecs::Entity e, ecs::Entity camera, bool above_gui,
               render::OverlayDrawLists& lists) {
  const Node* n = world.get<Node>(e);
  if (!n || n->display == Display::None || !render::is_visible(world, e)) return;
  const auto* c = world.get<ComputedNode>(e);
  if (!c) return;
  const glm::vec2 min = c->position, max = c->position + c->size;
  glm::vec4 radii(0.0f);
  if (const auto* r = world.get<BorderRadius>(e)) {
    radii = {r->top_left, r->top_right, r->bottom_right, r->bottom_left};
  }
  const auto* bg = world.get<BackgroundColor>(e);
  const auto* bc = world.get<BorderColor>(e);
  // The border band is drawn as one width: the widest side.
  const float border = std::max({c->border.x, c->border.y, c->border.z, c->border.w});
  const bool has_border = bc && bc->color.a > 0 && border > 0;
  if ((bg && bg->color.a > 0) || has_border) {
    render::OverlayQuad q;
    q.min = min;
    q.max = max;
    q.color = bg ? bg->color : render::Color::none();
    q.radii = radii;
    if (has_border) {
      q.border_color = bc->color;
      q.border_width = border;
    }
    q.above_gui = above_gui;
    lists.push(camera, q);
  }
  if (const auto* img = world.get<ImageNode>(e); img && img->image) {
    render::OverlayQuad q;
    q.min = min + glm::vec2(c->border.x, c->border.z);
    q.max = max - glm::vec2(c->border.y, c->border.w);
    q.color = img->color;
    q.radii = radii;
    q.mode = render::OverlayMode::Image;
    q.image = img->image.id();
    q.above_gui = above_gui;
    lists.push(camera, q);
  }
  const Text* text = world.get<Text>(e);
  const auto* t = world.get<detail::ComputedText>(e);
  if (above_gui &&
      ((bg && bg->color.a > 0) || has_border || world.get<ImageNode>(e) || (t && text))) {
    lists.above_gui_boxes[camera].emplace_back(min, max);
  }
  if (t && text) {
    for (const auto& g : t->layout.glyphs) {
      render::OverlayQuad q;
      q.min = t->origin + g.min;
      q.max = t->origin + g.max;
      q.color = text->color;
      q.mode = render::OverlayMode::Mask;
      q.image = t->layout.atlas.id();
      q.uv = g.uv;
      q.above_gui = above_gui;
      lists.push(camera, q);
    }
  }
  const auto children = world.children_of(e);
  const std::vector<ecs::Entity> copy(children.begin(), children.end());
  for (ecs::Entity child : copy) draw_node(world, child, camera, above_gui, lists);
}

}  // namespace

void layout_ui(ecs::World& world) {
  detail::UiPass pass;
  detail::run_layout(world, pass);
  for (auto& [e, computed] : pass.computed) {
    const auto* old = world.get<ComputedNode>(e);
    if (!old || old->position != computed.position || old->size != computed.size ||
        old->border != computed.border) {
      world.insert(e, computed);
    }
  }
  for (auto& [e, origin, layout] : pass.texts) {
    world.insert(e, detail::ComputedText{origin, std::move(layout)});
  }
  world.insert_resource(detail::UiFrame{std::move(pass.roots)});
}

void extract_ui(ecs::World& world) {
  auto* lists = world.get_resource_mut<render::OverlayDrawLists>();
  if (!lists) return;
  const auto* frame = world.get_resource<detail::UiFrame>();
  if (!frame) return;
  const auto roots = frame->roots;
  for (auto [root, camera] : roots) {
    draw_node(world, root, camera, world.get<AboveGui>(root) != nullptr, *lists);
  }
}

void UiPlugin::build(app::App& app) {
  // The UI draws text; an app that brought the text plugin itself keeps its own.
  if (!app.is_plugin_added<text::TextPlugin>()) app.add_plugins(text::TextPlugin{});
  app.init_resource<render::OverlayDrawLists>();
  app.add_systems(app::PostUpdate,
                  app::system(layout_ui).named("layout_ui").after("update_camera_targets"),
                  app::system(extract_ui).named("extract_ui").after("layout_ui"));
}

}  // namespace engine::ui
