#include "xr_stage/stage_plugins/rendering_window_manager/panel_pointer_input.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/glm.hpp>

#include <stb/stb_easy_font.h>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/events.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "engine/window/window.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/pointer.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/input_simulation/input_simulation.h"
#include "xr_stage/stage_plugins/app_icons/chrome_icon.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_bar.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/window_input_forwarding.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using engine::assets::Assets;
using engine::assets::Handle;
using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::picking::Pointer;
using engine::render::Color;
using engine::render::Image;
using engine::render::StandardMaterial;
using engine::transform::Transform;
namespace ev = input_simulation::sim_event;

// A press held longer than this is not a click.
constexpr std::chrono::milliseconds kLongestClick{500};

// ---- images ----

void put(Image& image, int x, int y, std::array<std::uint8_t, 4> rgba) {
  const std::size_t at =
      (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
  std::memcpy(&image.data[at], rgba.data(), 4);
}

// Signed distance to a rounded rectangle: negative inside.
float rounded_rect_distance(glm::vec2 p, glm::vec2 min, glm::vec2 max, float radius) {
  const glm::vec2 centre = (min + max) * 0.5f;
  const glm::vec2 q = glm::abs(p - centre) - ((max - min) * 0.5f - glm::vec2(radius));
  return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

void fill_rounded(Image& image, glm::vec2 min, glm::vec2 max, float radius,
                  std::array<std::uint8_t, 4> fill, std::array<std::uint8_t, 4> outline,
                  float outline_width) {
  for (int y = 0; y < static_cast<int>(image.height); ++y) {
    for (int x = 0; x < static_cast<int>(image.width); ++x) {
      const float d = rounded_rect_distance({x + 0.5f, y + 0.5f}, min, max, radius);
      if (d > 0.0f) continue;
      put(image, x, y, d > -outline_width ? outline : fill);
    }
  }
}

// One line of the built-in stroke font, `scale` times its size, top-left at (x, y).
void draw_text(Image& image, const char* text, float x, float y, float scale,
               std::array<std::uint8_t, 4> rgba) {
  struct Vertex {
    float x, y, z;
    unsigned char color[4];
  };
  static_assert(sizeof(Vertex) == 16);
  std::vector<Vertex> buffer(4 * 512);
  std::vector<char> copy(text, text + std::strlen(text) + 1);
  const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer.data(),
                                        static_cast<int>(buffer.size() * sizeof(Vertex)));
  for (int q = 0; q < quads; ++q) {
    const Vertex* v = &buffer[static_cast<std::size_t>(q) * 4];
    const float x0 = x + std::min({v[0].x, v[1].x, v[2].x, v[3].x}) * scale;
    const float x1 = x + std::max({v[0].x, v[1].x, v[2].x, v[3].x}) * scale;
    const float y0 = y + std::min({v[0].y, v[1].y, v[2].y, v[3].y}) * scale;
    const float y1 = y + std::max({v[0].y, v[1].y, v[2].y, v[3].y}) * scale;
    for (int py = std::max(0, static_cast<int>(y0));
         py < std::min<int>(image.height, static_cast<int>(std::ceil(y1))); ++py) {
      for (int px = std::max(0, static_cast<int>(x0));
           px < std::min<int>(image.width, static_cast<int>(std::ceil(x1))); ++px) {
        if (px + 0.5f >= x0 && px + 0.5f <= x1 && py + 0.5f >= y0 && py + 0.5f <= y1)
          put(image, px, py, rgba);
      }
    }
  }
}

float text_width(const char* text) {
  std::vector<char> copy(text, text + std::strlen(text) + 1);
  return static_cast<float>(stb_easy_font_width(copy.data()));
}

// ---- markers ----

Entity spawn_marker(World& world, Entity panel, engine::mesh::Mesh mesh,
                    Handle<StandardMaterial> material, Transform transform) {
  auto mesh_handle = world.resource_mut<Assets<engine::mesh::Mesh>>().add(std::move(mesh));
  return world.commands()
      .spawn(engine::mesh::Mesh3d{std::move(mesh_handle)},
             engine::render::MeshMaterial3d<StandardMaterial>{std::move(material)}, transform,
             engine::render::Visibility::Visible, engine::picking::Pickable::ignore(),
             engine::ecs::Parent(panel))
      .id();
}

struct Markers {
  Entity frame;
  Entity hint;
  Entity cursor;
};

// The frame, the hint and the cursor, in this order, as children of the panel.
Markers spawn_lock_markers(World& world, Entity panel, const data::VideoRendererInfo& info,
                           glm::vec2 at) {
  const float w = info.size.x;
  const float h = info.size.y;
  const float c = info.curvature;
  const float s = chrome_scale(w);
  auto& images = world.resource_mut<Assets<Image>>();
  auto hint_image = images.add(draw_lock_hint());
  auto arrow_image = images.add(draw_arrow_cursor());

  Markers m;
  m.frame = spawn_marker(world, panel, curved_panel_mesh(w + 0.024f * s, h + 0.024f * s, c),
                         chrome_material(world, Color::rgba(0.15f, 0.65f, 1.0f, 0.75f), {}),
                         Transform::from_xyz(0, 0, 0.002f));
  const float b = std::min(0.42f * s, 0.85f * w);
  m.hint = spawn_marker(world, panel, curved_panel_mesh(b, b * 0.125f, c * b / std::max(w, 0.01f)),
                        chrome_material(world, Color::white(), std::move(hint_image)),
                        Transform::from_xyz(0, -(h / 2 + b * 0.0625f + 0.065f * s), -0.006f * s));
  const glm::vec2 pixels = data::panel_pixel_size(info);
  const auto point = panel_point_transform(at.x, at.y, pixels.x, pixels.y, w, h, c);
  Transform cursor = Transform::from_translation(point.translation);
  cursor.rotation = point.rotation;
  m.cursor = spawn_marker(world, panel, cursor_quad_mesh(0.035f * s),
                          chrome_material(world, Color::white(), std::move(arrow_image)), cursor);
  return m;
}

// ---- observers ----

// The mouse button a pointer button stands for.
engine::input::MouseButton mouse_button(engine::picking::PointerButton b) {
  switch (b) {
    case engine::picking::PointerButton::Primary:
      return engine::input::MouseButton::Left;
    case engine::picking::PointerButton::Secondary:
      return engine::input::MouseButton::Right;
    case engine::picking::PointerButton::Middle:
      return engine::input::MouseButton::Middle;
  }
  return engine::input::MouseButton::Left;
}

// A press marks the panel as grabbed (outlined, its chrome bar highlighted).
void pointer_down(Trigger<Pointer<engine::picking::Press>> t, World& world) {
  if (is_hot_key_button(world, mouse_button(t->event.button))) return;
  auto* state = world.get_resource_mut<data::AppState>();
  if (state && state->pointer_mode == 1) state->grabbed_panel = t.target();
}

// Clicks into the captured window at the hit point and takes the cursor lock.
void lock_onto_window(World& world, Entity panel, const data::VideoRendererInfo& info,
                      glm::vec2 at) {
  auto& lock = world.resource_mut<data::AppCursorLockState>();
  if (lock.active && lock.locked_panel == panel) return;  // its input already flows
  // Moving the lock: the other window first lets go of what it holds, and its markers go.
  if (lock.active) release_cursor_lock(world);
  const std::uint64_t handle = info.rendering_window.id;
  const auto identity = identify_window(handle);
  // Delivering the click moves the real pointer onto the window; the lock's end brings it back.
  std::optional<glm::vec2> pointer_before;
  for (auto [e, window] : world.query<const engine::window::Window,
                                      engine::ecs::With<engine::window::PrimaryWindow>>()) {
    pointer_before = window.cursor_position();
  }
  auto& input = world.init_resource<input_simulation::WindowInput>();
  const double x = at.x;
  const double y = at.y;
  const bool sent = identity && input.simulate_to_window(ev::MouseMove{x, y}, handle) &&
                    input.simulate_to_window(
                        ev::ButtonPressAt{input_simulation::SimButton::Left, x, y}, handle) &&
                    input.simulate_to_window(
                        ev::ButtonReleaseAt{input_simulation::SimButton::Left, x, y}, handle);
  if (!sent) {
    release_cursor_lock_with_popup(world, click_refused_text);
    return;
  }
  grab_primary_cursor(world, true);
  const Markers m = spawn_lock_markers(world, panel, info, at);
  auto& held = world.resource_mut<data::AppCursorLockState>();
  held.active = true;
  held.locked_panel = panel;
  held.frame_entity = m.frame;
  held.hint_entity = m.hint;
  held.cursor_entity = m.cursor;
  held.cursor_position = at;
  world.insert_resource(LockedWindow{handle, *identity, pointer_before, {}, {}});
}

// Any button's click: a monitor's pointer moves there; a window is clicked and locked.
void pointer_click(Trigger<Pointer<engine::picking::Click>> t, World& world) {
  using std::chrono::duration_cast;
  if (duration_cast<std::chrono::milliseconds>(t->event.duration) > kLongestClick) return;
  if (is_hot_key_button(world, mouse_button(t->event.button))) return;
  const auto hit = data::pointer_pos(world, t.original_target(), t->pointer_location);
  if (!hit) return;
  const auto* found = world.get<data::VideoRendererInfo>(hit->panel);
  if (!found) return;
  const data::VideoRendererInfo info = *found;
  if (!info.rendering_window.is_picked_window()) {
    send_pointer_to_windows_app(world, info.rendering_window, hit->position);
    return;
  }
  if (!world.has_resource<data::AppCursorLockState>()) return;
  lock_onto_window(world, hit->panel, info, hit->position);
}

}  // namespace

void observe_panel_pointer(engine::ecs::EntityCommands& panel) {
  panel.observe(pointer_down);
  panel.observe(pointer_click);
}

Image draw_arrow_cursor() {
  constexpr std::array<glm::vec2, 7> corners{glm::vec2{6, 6}, {6, 42},  {16, 32}, {23, 48},
                                             {29, 45},        {22, 29}, {33, 29}};
  Image image = Image::filled(64, 64, Color::rgba(0, 0, 0, 0));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const glm::vec2 p{x + 0.5f, y + 0.5f};
      float d = 1e9f;
      bool inside = false;
      for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const glm::vec2 a = corners[i];
        const glm::vec2 b = corners[j];
        d = std::min(d, app_icons::segment_distance(p, a, b));
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
          inside = !inside;
        }
      }
      if (inside && d < 2.0f) {
        const auto g = static_cast<std::uint8_t>(std::clamp(d / 2.0f, 0.0f, 1.0f) * 255.0f);
        put(image, x, y, {g, g, g, 255});
      } else if (inside) {
        put(image, x, y, {255, 255, 255, 255});
      } else if (d <= 3.2f) {
        const auto a =
            static_cast<std::uint8_t>(std::clamp((3.2f - d) / 1.2f, 0.0f, 1.0f) * 240.0f);
        put(image, x, y, {0, 0, 0, a});
      }
    }
  }
  return image;
}

Image draw_lock_hint() {
  constexpr std::array<std::uint8_t, 4> kBar{18, 22, 30, 235};
  constexpr std::array<std::uint8_t, 4> kBlue{38, 166, 255, 255};
  constexpr std::array<std::uint8_t, 4> kBadge{52, 60, 76, 255};
  constexpr std::array<std::uint8_t, 4> kText{240, 244, 250, 255};
  Image image = Image::filled(768, 96, Color::rgba(0, 0, 0, 0));
  fill_rounded(image, {0, 0}, {768, 96}, 40, kBar, kBlue, 3);
  fill_rounded(image, {24, 18}, {140, 78}, 12, kBadge, kBlue, 2);
  constexpr const char* kKey = "Esc";
  constexpr const char* kLine = "Press Esc to return to the AR space";
  // The stroke font is about 7 pixels tall at scale 1.
  draw_text(image, kKey, 82 - text_width(kKey) * 1.5f, 48 - 10.5f, 3.0f, kText);
  const float scale = std::min(3.0f, (768.0f - 168.0f - 32.0f) / text_width(kLine));
  draw_text(image, kLine, 168, 48 - 3.5f * scale, scale, kText);
  return image;
}

engine::mesh::Mesh cursor_quad_mesh(float side) {
  constexpr float lo = -0.09375f;
  constexpr float hi = 0.90625f;
  engine::mesh::Mesh mesh;
  mesh.positions = {{lo * side, lo * side, 0},
                    {hi * side, lo * side, 0},
                    {hi * side, hi * side, 0},
                    {lo * side, hi * side, 0}};
  mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh.normals.assign(4, {0, 0, -1});
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
