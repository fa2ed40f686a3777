#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/visibility.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "engine/window/events.h"
#include "engine/window/window.h"

namespace engine::picking {
namespace {

using namespace std::chrono_literals;
using ecs::Entity;
using ecs::Trigger;
using ecs::World;
using render::Ray3d;

// One pointer event as a global observer saw it.
struct Seen {
  std::string kind;
  Entity target;
  HitData hit;
  std::optional<PointerButton> button;
  std::chrono::nanoseconds duration{};
  glm::vec2 delta{0.0f};
  glm::vec2 distance{0.0f};
};

struct Journal {
  std::vector<Seen> seen;
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& s : seen) out.push_back(s.kind);
    return out;
  }
  const Seen* find(const std::string& kind) const {
    for (const auto& s : seen) {
      if (s.kind == kind) return &s;
    }
    return nullptr;
  }
};

void note(World& w, Seen s) { w.resource_mut<Journal>().seen.push_back(std::move(s)); }

struct Scene {
  app::App app;
  static constexpr PointerId ray_pointer = PointerId::custom(7);

  Scene() {
    app.add_plugins(time::TimePlugin{}, MeshPickingPlugin{});
    app.insert_resource(time::TimeUpdateStrategy::manual_duration(10ms));
    app.init_resource<Journal>();
    app.add_observer([](Trigger<Pointer<Over>> t, World& w) {
      note(w, {"Over", t.original_target(), t->event.hit});
    });
    app.add_observer([](Trigger<Pointer<Out>> t, World& w) {
      note(w, {"Out", t.original_target(), t->event.hit});
    });
    app.add_observer([](Trigger<Pointer<Press>> t, World& w) {
      note(w, {"Press", t.original_target(), t->event.hit, t->event.button});
    });
    app.add_observer([](Trigger<Pointer<Release>> t, World& w) {
      note(w, {"Release", t.original_target(), t->event.hit, t->event.button});
    });
    app.add_observer([](Trigger<Pointer<Click>> t, World& w) {
      note(w, {"Click", t.original_target(), t->event.hit, t->event.button, t->event.duration});
    });
    app.add_observer([](Trigger<Pointer<DragStart>> t, World& w) {
      note(w, {"DragStart", t.original_target(), t->event.hit, t->event.button});
    });
    app.add_observer([](Trigger<Pointer<Drag>> t, World& w) {
      note(w, {"Drag",
               t.original_target(),
               {},
               t->event.button,
               {},
               t->event.delta,
               t->event.distance});
    });
    app.add_observer([](Trigger<Pointer<DragEnd>> t, World& w) {
      note(w, {"DragEnd", t.original_target(), {}, t->event.button, {}, {}, t->event.distance});
    });
    app.add_observer([](Trigger<Pointer<Scroll>> t, World& w) {
      note(w, {"Scroll", t.original_target(), t->event.hit, {}, {}, {t->event.x, t->event.y}});
    });
  }
  World& world() { return app.world(); }

  // A 2 × 2 rectangle facing +z, placed by `place`.
  Entity quad(const glm::mat4& place) {
    auto handle = world().resource_mut<assets::Assets<mesh::Mesh>>().add(mesh::rectangle(2, 2));
    return world().spawn(mesh::Mesh3d{handle}, transform::GlobalTransform{place});
  }
  Entity ray_pointer_at(Ray3d ray) { return world().spawn(ray_pointer, PointerRay{ray}); }
  void input(PointerAction action, PointerId who = ray_pointer) {
    world().write_message(PointerInput{who, action});
  }
  std::vector<std::string> frame() {
    world().resource_mut<Journal>().seen.clear();
    app.update();
    return world().resource<Journal>().kinds();
  }
  const Journal& journal() { return world().resource<Journal>(); }
  std::vector<Entity> hovered(PointerId who = ray_pointer) {
    std::vector<Entity> out;
    if (const auto* list = world().resource<HoverMap>().get(who)) {
      for (const auto& [e, hit] : *list) out.push_back(e);
    }
    return out;
  }
};

using Kinds = std::vector<std::string>;
const Ray3d kStraight{{0.5f, 0.5f, 5.0f}, {0.0f, 0.0f, -1.0f}};

TEST(PointerEvents, ray_pointer_hovers_presses_clicks_and_leaves) {
  Scene s;
  const Entity root = s.world().spawn_empty();
  const Entity panel = s.quad(glm::mat4(1.0f));
  ASSERT_TRUE(s.world().set_parent(panel, root));
  std::vector<std::pair<Entity, Entity>> at_root;  // (target, original target) seen at the root
  s.world().observe(root, [&](Trigger<Pointer<Press>> t) {
    at_root.emplace_back(t.target(), t.original_target());
  });
  const Entity pointer = s.ray_pointer_at(kStraight);

  EXPECT_EQ(s.frame(), Kinds{"Over"});
  EXPECT_EQ(s.hovered(), std::vector<Entity>{panel});

  s.input(pointer_action::Press{PointerButton::Primary});
  EXPECT_EQ(s.frame(), Kinds{"Press"});
  const Seen& press = *s.journal().find("Press");
  EXPECT_EQ(press.target, panel);
  EXPECT_EQ(press.button, PointerButton::Primary);
  EXPECT_NEAR(press.hit.depth, 5.0f, 1e-4f);
  EXPECT_EQ(press.hit.camera, Entity::placeholder());
  EXPECT_NEAR(press.hit.position->x, 0.5f, 1e-4f);
  EXPECT_NEAR(press.hit.normal->z, 1.0f, 1e-4f);
  EXPECT_NEAR(press.hit.uv->x, 0.75f, 1e-4f);
  EXPECT_NEAR(press.hit.uv->y, 0.25f, 1e-4f);
  EXPECT_EQ(at_root, (std::vector<std::pair<Entity, Entity>>{{root, panel}})) << "bubbled up";

  s.frame();
  s.frame();
  s.input(pointer_action::Release{PointerButton::Primary});
  EXPECT_EQ(s.frame(), (Kinds{"Release", "Click"}));
  EXPECT_EQ(s.journal().find("Click")->duration, 30ms) << "three frames of 10 ms";

  s.world().get_mut<PointerRay>(pointer)->ray.origin.x = 3.0f;
  EXPECT_EQ(s.frame(), Kinds{"Out"});
  EXPECT_TRUE(s.hovered().empty());
  // A release away from the entity is no click.
  s.world().get_mut<PointerRay>(pointer)->ray.origin.x = 0.5f;
  s.input(pointer_action::Press{PointerButton::Secondary});
  s.frame();
  s.world().get_mut<PointerRay>(pointer)->ray.origin.x = 3.0f;
  s.input(pointer_action::Release{PointerButton::Secondary});
  EXPECT_EQ(s.frame(), Kinds{"Out"});
}

struct BlockCase {
  const char* name;
  Pickable front;
  std::vector<int> hovered;  // 0 front, 1 back
};

TEST(PointerEvents, pickable_decides_what_is_hovered_and_what_is_hidden) {
  const BlockCase cases[] = {
      {"default_blocks", Pickable{}, {0}},
      {"ignored_lets_through", Pickable::ignore(), {1}},
      {"hoverable_see_through", Pickable{false, true}, {0, 1}},
      {"blocking_but_not_hoverable", Pickable{true, false}, {}},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    const Entity front = s.quad(glm::translate(glm::mat4(1.0f), {0, 0, 1}));
    const Entity back = s.quad(glm::mat4(1.0f));
    s.world().insert(front, c.front);
    s.ray_pointer_at(kStraight);
    s.frame();
    std::vector<Entity> expected;
    for (int i : c.hovered) expected.push_back(i == 0 ? front : back);
    EXPECT_EQ(s.hovered(), expected);
    s.input(pointer_action::Press{PointerButton::Primary});
    EXPECT_EQ(s.frame().size(), expected.size()) << "one press per hovered entity";
  }
}

TEST(PointerEvents, stopped_propagation_and_hidden_meshes) {
  Scene s;
  const Entity root = s.world().spawn_empty();
  const Entity panel = s.quad(glm::mat4(1.0f));
  ASSERT_TRUE(s.world().set_parent(panel, root));
  int root_calls = 0;
  s.world().observe(panel, [](Trigger<Pointer<Press>> t) { t.propagate(false); });
  s.world().observe(root, [&](Trigger<Pointer<Press>>) { ++root_calls; });
  s.ray_pointer_at(kStraight);
  s.frame();
  s.input(pointer_action::Press{PointerButton::Primary});
  s.frame();
  EXPECT_EQ(root_calls, 0);

  // Hidden through its parent: the panel leaves the pointer's reach.
  s.world().insert(root, render::Visibility::Hidden);
  EXPECT_EQ(s.frame(), Kinds{"Out"});
}

TEST(PointerEvents, disabled_picking_leaves_and_ignores_input) {
  Scene s;
  s.quad(glm::mat4(1.0f));
  s.ray_pointer_at(kStraight);
  s.frame();
  s.world().resource_mut<PickingSettings>().is_enabled = false;
  s.input(pointer_action::Press{PointerButton::Primary});
  EXPECT_EQ(s.frame(), Kinds{"Out"});
  s.world().resource_mut<PickingSettings>().is_enabled = true;
  EXPECT_EQ(s.frame(), Kinds{"Over"}) << "the press of the disabled frame is not replayed";
}

TEST(PointerEvents, despawned_hovered_entity_gets_nothing_more) {
  Scene s;
  const Entity panel = s.quad(glm::mat4(1.0f));
  s.ray_pointer_at(kStraight);
  s.frame();
  s.input(pointer_action::Press{PointerButton::Primary});
  s.frame();
  s.world().despawn(panel);
  s.input(pointer_action::Move{{4.0f, 0.0f}});
  s.input(pointer_action::Release{PointerButton::Primary});
  EXPECT_TRUE(s.frame().empty());
  EXPECT_TRUE(s.hovered().empty());
}

// The mouse over a window whose camera looks at the rectangle from z = 5; logical pixels are
// half the physical ones (scale 2).
struct MouseScene : Scene {
  Entity window;
  Entity camera;
  Entity panel;
  MouseScene() {
    window::Window w;
    w.resolution.set_physical_resolution(1600, 1200);
    w.resolution.set_scale_factor_override(2.0f);
    window = world().spawn(w, window::PrimaryWindow{});
    render::Camera cam;
    cam.target_size = glm::uvec2(1600, 1200);
    render::PerspectiveProjection p;
    p.fov = 3.14159265f / 2;
    camera = world().spawn(cam, render::Projection::perspective(p),
                           transform::GlobalTransform{glm::translate(glm::mat4(1.0f), {0, 0, 5})});
    panel = quad(glm::mat4(1.0f));
  }
  void cursor(glm::vec2 at, std::optional<glm::vec2> delta) {
    world().write_message(window::CursorMoved{window, at, delta});
  }
  void button(input::ButtonState state) {
    world().write_message(input::MouseButtonInput{input::MouseButton::Left, state, window});
  }
};

TEST(PointerEvents, mouse_through_a_camera_drags_and_clicks) {
  MouseScene s;
  s.cursor({400, 300}, std::nullopt);
  EXPECT_EQ(s.frame(), Kinds{"Over"});
  const Seen& over = *s.journal().find("Over");
  EXPECT_EQ(over.target, s.panel);
  EXPECT_EQ(over.hit.camera, s.camera);
  EXPECT_NEAR(over.hit.depth, 4.9f, 1e-3f) << "from the near plane, where camera rays start";
  EXPECT_NEAR(over.hit.uv->x, 0.5f, 1e-3f);
  EXPECT_NEAR(over.hit.uv->y, 0.5f, 1e-3f);

  s.button(input::ButtonState::Pressed);
  EXPECT_EQ(s.frame(), Kinds{"Press"});
  s.cursor({410, 295}, glm::vec2(10, -5));
  EXPECT_EQ(s.frame(), (Kinds{"DragStart", "Drag"}));
  s.cursor({420, 290}, glm::vec2(10, -5));
  EXPECT_EQ(s.frame(), Kinds{"Drag"});
  EXPECT_EQ(s.journal().find("Drag")->delta, glm::vec2(10, -5));
  EXPECT_EQ(s.journal().find("Drag")->distance, glm::vec2(20, -10));
  s.button(input::ButtonState::Released);
  EXPECT_EQ(s.frame(), (Kinds{"Release", "Click", "DragEnd"}));
  EXPECT_EQ(s.journal().find("DragEnd")->distance, glm::vec2(20, -10));

  s.world().write_message(input::MouseWheel{input::MouseScrollUnit::Line, 0.0f, -2.0f, s.window});
  EXPECT_EQ(s.frame(), Kinds{"Scroll"});
  EXPECT_EQ(s.journal().find("Scroll")->delta, glm::vec2(0, -2));

  // (0, 0) shows the top-left corner of a 10 × 10 view: no mesh there.
  s.cursor({0, 0}, glm::vec2(-420, -290));
  EXPECT_EQ(s.frame(), Kinds{"Out"});
  s.cursor({400, 300}, std::nullopt);
  EXPECT_EQ(s.frame(), Kinds{"Over"});
  s.world().write_message(window::CursorLeft{s.window});
  EXPECT_EQ(s.frame(), Kinds{"Out"});
}

TEST(PointerEvents, cameras_of_other_windows_do_not_pick) {
  MouseScene s;
  window::Window other_settings;
  const Entity other = s.world().spawn(other_settings);
  s.world().get_mut<render::Camera>(s.camera)->target = render::RenderTarget::window(other);
  s.cursor({400, 300}, std::nullopt);
  EXPECT_TRUE(s.frame().empty());
  EXPECT_FALSE(camera_ray(s.world(), s.camera, Location{s.window, {400, 300}}));
  EXPECT_TRUE(camera_ray(s.world(), s.camera, Location{other, {400, 300}}));
}

}  // namespace
}  // namespace engine::picking
