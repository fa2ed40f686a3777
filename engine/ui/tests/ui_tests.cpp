#include <vector>

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_plugin.h"
#include "engine/transform/transform.h"
#include "engine/ui/ui.h"
#include "shared/test_support/facility.h"

namespace engine::ui {
namespace {

using transform::GlobalTransform;
using transform::Transform;

// An app with UI on a camera that draws into a 200 × 100 image; headless unless asked.
struct UiApp {
  explicit UiApp(bool gpu) {
    render::GpuSettings s;
    s.headless = !gpu;
    s.validation = gpu;
    app.add_plugins(transform::TransformPlugin{}, render::RenderPlugin{s}, UiPlugin{});
    target = render::add_target_image(app, 200, 100);
    render::Camera cam;
    cam.target = render::RenderTarget::image(target);
    cam.clear_color = render::ClearColorConfig::custom(Color::rgba(0, 0, 1));
    camera = app.world().spawn(cam, Transform{}, GlobalTransform{});
  }
  ecs::World& world() { return app.world(); }
  ecs::Entity child(ecs::Entity parent, Node n) {
    const ecs::Entity e = world().spawn(n);
    EXPECT_TRUE(world().set_parent(e, parent));
    return e;
  }
  ComputedNode at(ecs::Entity e) { return *world().get<ComputedNode>(e); }

  app::App app;
  assets::Handle<render::Image> target;
  ecs::Entity camera;
};

void expect_box(const ComputedNode& c, glm::vec2 pos, glm::vec2 size, const char* what) {
  EXPECT_EQ(c.position, pos) << what << " at " << c.position.x << ", " << c.position.y;
  EXPECT_EQ(c.size, size) << what << " sized " << c.size.x << " × " << c.size.y;
}

TEST(UiLayout, stacks_gaps_growth_alignment_and_absolute_nodes) {
  UiApp ui(false);
  // A column root filling the target, padded by 10, its items 5 apart and centred across.
  const ecs::Entity root = ui.world().spawn(Node{.padding = UiRect::all(Val::px(10)),
                                                 .flex_direction = FlexDirection::Column,
                                                 .align_items = AlignItems::Center,
                                                 .row_gap = Val::px(5)});
  const ecs::Entity a = ui.child(root, Node{.width = Val::px(50), .height = Val::px(20)});
  // A row that stretches across, with a fixed item and one that takes the rest.
  const ecs::Entity row = ui.child(
      root,
      Node{.width = Val::percent(100), .height = Val::px(30), .border = UiRect::all(Val::px(2))});
  const ecs::Entity fixed = ui.child(row, Node{.width = Val::px(40), .height = Val::percent(50)});
  const ecs::Entity grow = ui.child(row, Node{.height = Val::px(10), .flex_grow = 1});
  // Pinned to the bottom-right of the root's padding box; it takes no room in the column.
  const ecs::Entity pin = ui.child(root, Node{.position_type = PositionType::Absolute,
                                              .width = Val::px(8),
                                              .height = Val::px(6),
                                              .right = Val::px(1),
                                              .bottom = Val::px(2)});
  const ecs::Entity hidden = ui.child(root, Node{.display = Display::None, .height = Val::px(99)});
  const ecs::Entity after = ui.child(root, Node{.width = Val::px(10), .height = Val::px(10)});
  ui.app.update();

  expect_box(ui.at(root), {0, 0}, {200, 100}, "root");
  expect_box(ui.at(a), {75, 10}, {50, 20}, "centred item");
  expect_box(ui.at(row), {10, 35}, {180, 30}, "row");
  expect_box(ui.at(fixed), {12, 37}, {40, 13}, "fixed item");  // 50% of the 26 px content box
  expect_box(ui.at(grow), {52, 37}, {136, 10}, "growing item");
  expect_box(ui.at(pin), {191, 92}, {8, 6}, "pinned item");
  expect_box(ui.at(after), {95, 70}, {10, 10}, "item after the hidden one");
  EXPECT_FALSE(ui.world().has<ComputedNode>(hidden));
}

TEST(UiLayout, absolute_roots_are_placed_by_their_insets_within_the_target) {
  UiApp ui(false);
  struct Case {
    const char* what;
    Node node;
    glm::vec2 pos, size;
  };
  const std::vector<Case> cases = {
      {"bottom-left",
       Node{.position_type = PositionType::Absolute,
            .width = Val::px(30),
            .height = Val::px(10),
            .left = Val::px(50),
            .bottom = Val::px(5)},
       {50, 85},
       {30, 10}},
      {"top-right",
       Node{.position_type = PositionType::Absolute,
            .width = Val::px(30),
            .height = Val::px(10),
            .right = Val::px(4),
            .top = Val::px(3)},
       {166, 3},
       {30, 10}},
      {"whole target",
       Node{.position_type = PositionType::Absolute,
            .width = Val::percent(100),
            .height = Val::percent(100)},
       {0, 0},
       {200, 100}},
  };
  std::vector<ecs::Entity> roots;
  for (const auto& c : cases) roots.push_back(ui.world().spawn(c.node));
  ui.app.update();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    expect_box(ui.at(roots[i]), cases[i].pos, cases[i].size, cases[i].what);
  }
}

TEST(UiLayout, automatic_nodes_fit_their_content_and_text_wraps) {
  UiApp ui(false);
  const ecs::Entity root = ui.world().spawn(Node{});
  const ecs::Entity box =
      ui.child(root, Node{.padding = UiRect::all(Val::px(4)), .column_gap = Val::px(3)});
  ui.child(box, Node{.width = Val::px(10), .height = Val::px(7)});
  ui.child(box, Node{.width = Val::px(20), .height = Val::px(9)});
  const ecs::Entity label = ui.child(root, Node{});
  ui.world().insert(label, Text{"Loading...", 20.0f});
  const ecs::Entity narrow = ui.child(root, Node{.width = Val::px(60)});
  ui.world().insert(narrow, Text{"Loading Loading", 20.0f});
  ui.app.update();

  expect_box(ui.at(box), {0, 0}, {4 + 10 + 3 + 20 + 4, 4 + 9 + 4}, "auto box");
  const ComputedNode one_line = ui.at(label);
  EXPECT_GT(one_line.size.x, 60.0f);
  EXPECT_GT(one_line.size.y, 18.0f);
  EXPECT_LT(one_line.size.y, 30.0f);
  // Too narrow for both words: the second goes to a second line.
  EXPECT_EQ(ui.at(narrow).size.y, 2 * one_line.size.y);
}

TEST(UiDrawing, boxes_borders_rounded_corners_images_and_text) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  UiApp ui(true);
  ASSERT_TRUE(ui.world().has_resource<render::RenderDevice>());
  auto& images = ui.world().resource_mut<assets::Assets<render::Image>>();
  const auto green = images.add(render::Image::filled(4, 4, Color::rgba(0, 1, 0)));
  const ecs::Entity root =
      ui.world().spawn(Node{.padding = UiRect::all(Val::px(10)), .column_gap = Val::px(10)});
  // A red box with a 4 px white border and 12 px corners.
  const ecs::Entity box = ui.child(
      root, Node{.width = Val::px(60), .height = Val::px(60), .border = UiRect::all(Val::px(4))});
  ui.world().insert(box, BackgroundColor{Color::rgba(1, 0, 0)}, BorderColor{Color::white()},
                    BorderRadius::all(12));
  const ecs::Entity img = ui.child(root, Node{.width = Val::px(20), .height = Val::px(20)});
  ui.world().insert(img, ImageNode{green});
  const ecs::Entity label = ui.child(root, Node{});
  ui.world().insert(label, Text{"Loading...", 24.0f, Color::rgba(1, 1, 0)});

  ASSERT_TRUE(render::update_until_drawn(ui.app));
  const auto px = render::read_image(ui.app, ui.target);
  ASSERT_TRUE(px) << px.error().text;
  using P = std::array<std::uint8_t, 4>;
  EXPECT_EQ(px->pixel(40, 40), (P{255, 0, 0, 255}));      // inside the box
  EXPECT_EQ(px->pixel(40, 11), (P{255, 255, 255, 255}));  // its top border
  EXPECT_EQ(px->pixel(10, 10), (P{0, 0, 255, 255}));      // cut off by the rounded corner
  EXPECT_EQ(px->pixel(90, 20), (P{0, 255, 0, 255}));      // the image
  // The text: yellow pixels in its box, none elsewhere.
  const ComputedNode t = *ui.world().get<ComputedNode>(label);
  int inside = 0, outside = 0;
  for (std::uint32_t y = 0; y < 100; ++y) {
    for (std::uint32_t x = 0; x < 200; ++x) {
      const P p = px->pixel(x, y);
      if (!(p[0] > 200 && p[1] > 200 && p[2] < 60)) continue;
      const bool in = x >= t.position.x && x < t.position.x + t.size.x && y >= t.position.y &&
                      y < t.position.y + t.size.y;
      (in ? inside : outside)++;
    }
  }
  EXPECT_GT(inside, 60);
  EXPECT_EQ(outside, 0);
  auto renderer = ui.world().resource<render::RenderDevice>().renderer;
  for (const auto& m : renderer->gpu().validation_messages()) ADD_FAILURE() << m;
}

}  // namespace
}  // namespace engine::ui
