#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/app/frame_demand.h"
#include "engine/app/frame_wake.h"
#include "engine/render/camera.h"
#include "engine/render/gizmos.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/render/pipelines.h"
#include "engine/render/render_plugin.h"
#include "engine/render/tests/test_shaders.h"
#include "engine/transform/transform.h"
#include "engine/window/frame_pacing.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"

namespace engine::render {
namespace {

using assets::Assets;
using assets::Handle;
using mesh::Mesh;
using mesh::Mesh3d;
using transform::GlobalTransform;
using transform::Transform;
using Rgba = std::array<std::uint8_t, 4>;

// Whether the pixel is within a few steps of the expected RGBA bytes.
::testing::AssertionResult pixel_is(const ImageData& img, std::uint32_t x, std::uint32_t y,
                                    Rgba expected, int tolerance = 3) {
  const Rgba p = img.pixel(x, y);
  for (int i = 0; i < 4; ++i) {
    if (std::abs(int(p[i]) - int(expected[i])) > tolerance) {
      return ::testing::AssertionFailure()
             << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", " << int(p[1]) << ", "
             << int(p[2]) << ", " << int(p[3]) << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// An app with the render layer on lavapipe (validation on) drawing into a 64 × 64 image.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
    GpuSettings settings;
    settings.validation = true;
    app_.add_plugins(transform::TransformPlugin{}, RenderPlugin{settings});
    ASSERT_TRUE(world().has_resource<RenderDevice>()) << "the renderer was not created";
    renderer_ = world().resource<RenderDevice>().renderer;
    target_ = add_target_image(app_, 64, 64);
  }
  void TearDown() override {
    if (!renderer_) return;
    const auto count = renderer_->gpu().validation_message_count();
    for (const auto& m : renderer_->gpu().validation_messages()) ADD_FAILURE() << m;
    EXPECT_EQ(count, 0u) << "validation messages";
  }

  ecs::World& world() { return app_.world(); }
  template <class T>
  Handle<T> add(T asset) {
    return world().resource_mut<Assets<T>>().add(std::move(asset));
  }
  // A camera at z = 3 looking at the origin, drawing into the target.
  ecs::Entity spawn_camera(ClearColorConfig clear = ClearColorConfig::custom(Color::black()),
                           Projection projection = Projection{}, std::int32_t order = 0) {
    Camera cam;
    cam.clear_color = clear;
    cam.target = RenderTarget::image(target_);
    cam.order = order;
    return world().spawn(cam, Camera3d{}, projection, Transform::from_xyz(0, 0, 3),
                         GlobalTransform{});
  }
  ecs::Entity spawn_quad(float w, float h, StandardMaterial material, glm::vec3 at = {0, 0, 0}) {
    return world().spawn(Mesh3d{add(mesh::rectangle(w, h))},
                         MeshMaterial3d<StandardMaterial>{add(std::move(material))},
                         Transform::from_translation(at), GlobalTransform{});
  }
  ImageData draw() {
    EXPECT_TRUE(update_until_drawn(app_));
    auto img = read_image(app_, target_);
    EXPECT_TRUE(img) << (img ? "" : img.error().text);
    return img ? *img : ImageData{};
  }

  app::App app_;
  std::shared_ptr<Renderer> renderer_;
  Handle<Image> target_;
};

// An orthographic view where one world unit is one pixel: the 64-px target spans −32..32.
Projection pixel_ortho() { return Projection::orthographic(OrthographicProjection{}); }

TEST_F(RenderTest, textured_quad_shows_its_image_in_image_order) {
  // 2 × 2 texture: red, green on the first (top) row; blue, white below.
  Image tex;
  tex.width = tex.height = 2;
  tex.data = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  tex.sampler.filter = ImageSampler::Filter::Nearest;
  const auto tex_handle = add(tex);
  StandardMaterial m;
  m.base_color_texture = tex_handle;
  m.unlit = true;
  spawn_camera(ClearColorConfig::custom(Color::black()), pixel_ortho());
  spawn_quad(40, 40, m);

  ImageData img = draw();
  EXPECT_TRUE(pixel_is(img, 22, 22, {255, 0, 0, 255}));
  EXPECT_TRUE(pixel_is(img, 42, 22, {0, 255, 0, 255}));
  EXPECT_TRUE(pixel_is(img, 22, 42, {0, 0, 255, 255}));
  EXPECT_TRUE(pixel_is(img, 42, 42, {255, 255, 255, 255}));
  EXPECT_TRUE(pixel_is(img, 5, 5, {0, 0, 0, 255}));  // outside the quad: the clear colour

  // The same image written again is uploaded for the next frame.
  world().resource_mut<Assets<Image>>().get_mut(tex_handle)->data.assign(16, 128);
  app_.update();
  img = *read_image(app_, target_);
  EXPECT_TRUE(pixel_is(img, 22, 22, {128, 128, 128, 128}));
  EXPECT_TRUE(pixel_is(img, 42, 42, {128, 128, 128, 128}));
}

TEST_F(RenderTest, blended_quad_keeps_target_transparency) {
  StandardMaterial half;
  half.base_color = Color::rgba(1, 0, 0, 0.5f);
  half.alpha_mode = AlphaMode::Blend;
  half.unlit = true;
  StandardMaterial opaque;
  opaque.base_color = Color::rgba(0, 0, 1, 1);
  opaque.unlit = true;
  spawn_camera(ClearColorConfig::custom(Color::none()), pixel_ortho());
  spawn_quad(20, 64, opaque, {-16, 0, -1});  // left half, behind
  spawn_quad(64, 20, half, {0, 0, 0});       // a band across the middle, in front

  const ImageData img = draw();
  EXPECT_TRUE(pixel_is(img, 48, 5, {0, 0, 0, 0}));         // nothing drawn: still transparent
  EXPECT_TRUE(pixel_is(img, 48, 32, {128, 0, 0, 128}));    // half red over transparency
  EXPECT_TRUE(pixel_is(img, 16, 32, {128, 0, 128, 255}));  // half red over opaque blue
  EXPECT_TRUE(pixel_is(img, 16, 5, {0, 0, 255, 255}));
}

TEST_F(RenderTest, curved_panel_mesh_bends_towards_the_camera) {
  // A panel surface bent about the vertical axis, made from its vertex data: it faces −z in its
  // own space and is turned to the camera by a half turn about x.
  const auto panel = [](float width, float height, float curvature) {
    Mesh m;
    const int n = 32, rows = 4;
    const float theta = std::numbers::pi_v<float> * curvature;
    const float r = theta > 0 ? width / theta : 0.0f;
    for (int j = 0; j <= rows; ++j) {
      for (int i = 0; i <= n; ++i) {
        const float u = float(i) / n, v = float(j) / rows;
        const float y = (v - 0.5f) * height;
        if (theta == 0.0f) {
          m.positions.emplace_back((u - 0.5f) * width, y, 0.0f);
          m.normals.emplace_back(0, 0, -1);
        } else {
          const float phi = (u - 0.5f) * theta;
          m.positions.emplace_back(r * std::sin(phi), y, -r * (1 - std::cos(phi)));
          m.normals.emplace_back(std::sin(phi), 0, -std::cos(phi));
        }
        m.uvs.emplace_back(u, v);
      }
    }
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < n; ++i) {
        const std::uint32_t a = j * (n + 1) + i, s = n + 1;
        m.indices.insert(m.indices.end(), {a, a + s, a + 1, a + 1, a + s, a + s + 1});
      }
    }
    return m;
  };
  // Left half of the image red, right half green; the top row band blue.
  Image tex = Image::filled(4, 4, Color::rgba(1, 0, 0));
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      std::uint8_t* p = &tex.data[(y * 4 + x) * 4];
      if (y == 0) {
        p[0] = 0, p[2] = 255;
      } else if (x >= 2) {
        p[0] = 0, p[1] = 255;
      }
    }
  }
  tex.sampler.filter = ImageSampler::Filter::Nearest;
  StandardMaterial m;
  m.base_color_texture = add(tex);
  m.unlit = true;
  const auto material = add(m);
  const glm::quat flip = glm::angleAxis(std::numbers::pi_v<float>, glm::vec3(1, 0, 0));
  Transform place = Transform::from_rotation(flip);
  const ecs::Entity e =
      world().spawn(Mesh3d{add(panel(2.0f, 1.0f, 0.0f))},
                    MeshMaterial3d<StandardMaterial>{material}, place, GlobalTransform{});
  spawn_camera();

  // Leftmost and rightmost covered pixels of the middle row.
  const auto span = [](const ImageData& img) {
    int left = -1, right = -1;
    for (int x = 0; x < 64; ++x) {
      if (img.pixel(x, 36)[0] > 0 || img.pixel(x, 36)[1] > 0) {
        if (left < 0) left = x;
        right = x;
      }
    }
    return std::pair(left, right);
  };
  ImageData flat = draw();
  const auto [flat_left, flat_right] = span(flat);
  EXPECT_TRUE(pixel_is(flat, flat_left + 2, 36, {255, 0, 0, 255}));
  EXPECT_TRUE(pixel_is(flat, flat_right - 2, 36, {0, 255, 0, 255}));
  EXPECT_TRUE(pixel_is(flat, 32, 24, {0, 0, 255, 255}));  // the image's first row is at the top

  // Bent into a half circle: the chord is 2/π of the width and the edges come 1/π of the width
  // nearer. Seen from 3 units with a 45° field of view, the edges land 20.8 pixels from the centre
  // (13.5 had they bent away, 25.8 for the flat panel).
  world().get_mut<Mesh3d>(e)->handle = add(panel(2.0f, 1.0f, 1.0f));
  ImageData curved = draw();
  const auto [left, right] = span(curved);
  EXPECT_NEAR(flat_left, 32 - 25.8, 1.5);
  EXPECT_NEAR(left, 32 - 20.8, 1.5);
  EXPECT_NEAR(right, 32 + 20.8, 1.5);
  EXPECT_TRUE(pixel_is(curved, left + 2, 36, {255, 0, 0, 255}));
  EXPECT_TRUE(pixel_is(curved, right - 2, 36, {0, 255, 0, 255}));
}

// A custom material from the test's own shader: colour, world size and corner radius.
struct RoundedPanelMaterial {
  Color color;
  glm::vec2 size{1.0f};
  float radius = 0.0f;

  static ShaderRef shader() { return {{}, test_shaders::rounded_panel_frag}; }
  static constexpr std::uint32_t texture_count = 0;
  MaterialData describe() const {
    struct Block {
      glm::vec4 color;
      glm::vec2 size;
      float radius;
      float pad;
    };
    MaterialData d;
    d.set_uniform(Block{color.to_vec4(), size, radius, 0.0f});
    return d;
  }
};

TEST_F(RenderTest, custom_material_rounds_its_corners) {
  app_.add_plugins(MaterialPlugin<RoundedPanelMaterial>{});
  RoundedPanelMaterial mat{Color::rgba(0, 1, 0), {48, 48}, 12};
  world().spawn(Mesh3d{add(mesh::rectangle(48, 48))},
                MeshMaterial3d<RoundedPanelMaterial>{add(mat)}, Transform{}, GlobalTransform{});
  spawn_camera(ClearColorConfig::custom(Color::rgba(0, 0, 1)), pixel_ortho());

  const ImageData img = draw();
  EXPECT_TRUE(pixel_is(img, 32, 32, {0, 255, 0, 255}));  // centre
  EXPECT_TRUE(pixel_is(img, 32, 9, {0, 255, 0, 255}));   // middle of the top edge
  EXPECT_TRUE(pixel_is(img, 9, 32, {0, 255, 0, 255}));   // middle of the left edge
  // The four corners of the square lie outside the rounding.
  for (auto [x, y] : {std::pair{9, 9}, {54, 9}, {9, 54}, {54, 54}}) {
    EXPECT_TRUE(pixel_is(img, x, y, {0, 0, 255, 255}));
  }
  EXPECT_TRUE(world().resource<PipelineStatus>().ready());
}

TEST_F(RenderTest, cameras_draw_in_order_and_later_ones_keep_earlier_pixels) {
  StandardMaterial red;
  red.base_color = Color::rgba(1, 0, 0);
  red.unlit = true;
  spawn_quad(16, 16, red);
  // Spawned first but ordered last: it must not clear what the order-0 camera drew.
  const ecs::Entity overlay = spawn_camera(ClearColorConfig::none(), pixel_ortho(), 1);
  spawn_camera(ClearColorConfig::custom(Color::rgba(0, 0, 1)), pixel_ortho(), 0);
  // Gizmos last one frame: a system draws a line through the centres of pixel row 12 each frame.
  app_.add_systems(app::Update, [](ecs::World& w) {
    w.resource_mut<Gizmos>().line({-30, 19.5f, 0}, {30, 19.5f, 0}, Color::rgba(0, 1, 0));
  });

  const ImageData img = draw();
  EXPECT_TRUE(pixel_is(img, 2, 2, {0, 0, 255, 255}));
  EXPECT_TRUE(pixel_is(img, 32, 32, {255, 0, 0, 255}));
  EXPECT_TRUE(pixel_is(img, 32, 12, {0, 255, 0, 255}));
  EXPECT_EQ(world().get<Camera>(overlay)->target_size, glm::uvec2(64, 64));
}

TEST_F(RenderTest, hidden_parent_hides_its_children) {
  StandardMaterial red;
  red.base_color = Color::rgba(1, 0, 0);
  red.unlit = true;
  spawn_camera(ClearColorConfig::custom(Color::black()), pixel_ortho());
  const ecs::Entity parent = world().spawn(Transform{}, GlobalTransform{}, Visibility::Hidden);
  const ecs::Entity child = spawn_quad(16, 16, red);
  ASSERT_TRUE(world().set_parent(child, parent));
  EXPECT_TRUE(pixel_is(draw(), 32, 32, {0, 0, 0, 255}));
  *world().get_mut<Visibility>(parent) = Visibility::Inherited;
  app_.update();
  EXPECT_TRUE(pixel_is(*read_image(app_, target_), 32, 32, {255, 0, 0, 255}));
}

TEST_F(RenderTest, assets_changed_in_place_are_uploaded_again) {
  StandardMaterial red;
  red.base_color = Color::rgba(1, 0, 0);
  red.unlit = true;
  const ecs::Entity quad = spawn_quad(16, 16, red);
  spawn_camera(ClearColorConfig::custom(Color::black()), pixel_ortho());
  const ImageData before = draw();
  EXPECT_TRUE(pixel_is(before, 32, 32, {255, 0, 0, 255}));

  // The mesh's vertices move 20 px right and its material turns green, both in place.
  const auto mesh = world().get<Mesh3d>(quad)->handle;
  for (auto& p : world().resource_mut<Assets<Mesh>>().get_mut(mesh)->positions) p.x += 20;
  const auto material = world().get<MeshMaterial3d<StandardMaterial>>(quad)->handle;
  world().resource_mut<Assets<StandardMaterial>>().get_mut(material)->base_color =
      Color::rgba(0, 1, 0);
  // A camera target that changes size gets a new image and depth buffer.
  world().resource_mut<Assets<Image>>().get_mut(target_)->width = 96;
  app_.update();
  const ImageData after = *read_image(app_, target_);
  EXPECT_EQ(after.width, 96u);
  EXPECT_TRUE(pixel_is(after, 48, 32, {0, 0, 0, 255}));
  EXPECT_TRUE(pixel_is(after, 68, 32, {0, 255, 0, 255}));
}

TEST_F(RenderTest, an_image_writer_that_names_its_changed_areas_has_only_those_sent) {
  // An 8 × 8 image turns from grey 10 to grey 200 everywhere; what its GPU copy shows depends on
  // what the writer said it changed.
  struct Case {
    const char* what;
    std::uint64_t revision_step;
    std::vector<ImageArea> changed;
    bool whole_sent;
  };
  const std::vector<Case> cases = {
      {"one area, on the revision before", 1, {{2, 3, 3, 2}}, false},
      {"two areas, one empty", 1, {{0, 0, 8, 1}, {5, 5, 0, 3}}, false},
      {"a revision missed", 2, {{2, 3, 3, 2}}, true},
      {"no areas named", 1, {}, true},
      {"an area beyond the image", 1, {{6, 6, 4, 4}}, true},
  };
  Image grey = Image::filled(8, 8, Color::rgba(0, 0, 0, 0));
  grey.sampler.filter = ImageSampler::Filter::Nearest;
  const auto tex = add(grey);
  StandardMaterial m;
  m.base_color_texture = tex;
  m.unlit = true;
  spawn_camera(ClearColorConfig::custom(Color::black()), pixel_ortho());
  spawn_quad(32, 32, m);
  const auto in = [](const std::vector<ImageArea>& areas, std::uint32_t x, std::uint32_t y) {
    return std::any_of(areas.begin(), areas.end(), [&](const ImageArea& a) {
      return x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
    });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Image* image = world().resource_mut<Assets<Image>>().get_mut(tex);
    image->data.assign(image->data.size(), 10);
    image->changed.clear();
    draw();
    image = world().resource_mut<Assets<Image>>().get_mut(tex);
    image->data.assign(image->data.size(), 200);
    image->revision += c.revision_step;
    image->changed = c.changed;
    app_.update();
    const auto shown = renderer_->read_image(tex.id());
    ASSERT_TRUE(shown) << shown.error().text;
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        const std::uint8_t want = c.whole_sent || in(c.changed, x, y) ? 200 : 10;
        ASSERT_EQ(shown->pixel(x, y), (Rgba{want, want, want, want})) << x << ", " << y;
      }
    }
  }
}

TEST_F(RenderTest, malformed_assets_are_refused_without_stopping_the_frame) {
  StandardMaterial red;
  red.base_color = Color::rgba(1, 0, 0);
  red.unlit = true;
  Mesh broken = mesh::rectangle(16, 16);
  broken.indices.push_back(99);  // past the vertices, and an incomplete triangle
  world().spawn(Mesh3d{add(broken)}, MeshMaterial3d<StandardMaterial>{add(red)}, Transform{},
                GlobalTransform{});
  Image short_image = Image::filled(4, 4, Color::white());
  short_image.data.resize(10);
  StandardMaterial textured = red;
  textured.base_color_texture = add(short_image);
  spawn_quad(8, 8, textured, {20, 20, 0});  // drawn with the white stand-in texture
  spawn_camera(ClearColorConfig::custom(Color::black()), pixel_ortho());

  const ImageData img = draw();
  EXPECT_TRUE(pixel_is(img, 32, 32, {0, 0, 0, 255}));
  EXPECT_TRUE(pixel_is(img, 52, 12, {255, 0, 0, 255}));
}

// Under the loop that draws on demand a scene that stays as it is draws no frame, however often
// the loop wakes; a moved mesh is drawn at the next wake.
TEST_F(RenderTest, an_unchanged_scene_is_not_drawn_again) {
  StandardMaterial red;
  red.base_color = Color::rgba(1, 0, 0);
  red.unlit = true;
  const ecs::Entity quad = spawn_quad(16, 16, red);
  spawn_camera(ClearColorConfig::custom(Color::black()), pixel_ortho());
  window::FramePacingPlugin pacing;
  pacing.longest_idle = std::chrono::hours(1);
  app_.add_plugins(std::move(pacing));
  const app::FrameWake wake = world().resource<app::FrameWake>();

  // What the loop's thread publishes after each frame, and what the test asks of it.
  std::atomic<int> updates{0};
  std::atomic<std::uint64_t> drawn{0};
  std::atomic<bool> settled{false};
  std::atomic<bool> move{false};
  std::atomic<bool> stop{false};
  app_.add_systems(app::Update, [&](ecs::World& w) {
    if (move.exchange(false)) w.get_mut<Transform>(quad)->translation.x += 10.0f;
    if (stop) w.write_message(app::AppExit::success());
  });
  app_.add_systems(Render, app::system([&](ecs::World& w) {
                             drawn = renderer_->frame_count();
                             settled = drawn > 0 && renderer_->pipelines().waiting() == 0 &&
                                       !w.resource<app::FrameDemand>().again;
                             ++updates;
                           }).after("render"));
  std::jthread loop([&] { app_.run(); });
  const auto wake_and_wait = [&] {
    const int before = updates;
    wake.notify();
    return test_support::eventually([&] { return updates > before; });
  };

  ASSERT_TRUE(test_support::eventually([&] { return settled.load(); }));
  const std::uint64_t first = drawn;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(wake_and_wait());
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the span that must stay undrawn
  ASSERT_TRUE(wake_and_wait());
  EXPECT_EQ(drawn.load(), first);

  move = true;
  ASSERT_TRUE(wake_and_wait());
  EXPECT_EQ(drawn.load(), first + 1);
  stop = true;
  wake.notify();
  loop.join();
  EXPECT_TRUE(pixel_is(*read_image(app_, target_), 42, 32, {255, 0, 0, 255}));
  EXPECT_TRUE(pixel_is(*read_image(app_, target_), 28, 32, {0, 0, 0, 255}));
}

// A frame with nothing new to show is skipped, but what waited for the frames before it still
// runs: a capture slot handed back must not wait for a frame that may never be drawn.
TEST_F(RenderTest, a_skipped_frame_runs_what_waited_for_the_frames_drawn_before_it) {
  spawn_camera();
  draw();
  world().insert_resource(app::FrameDemand{});
  bool ran = false;
  renderer_->when_gpu_done([&] { ran = true; });
  const std::uint64_t drawn = renderer_->frame_count();
  app_.update();
  EXPECT_EQ(renderer_->frame_count(), drawn);
  EXPECT_TRUE(ran);
}

TEST(RenderHeadless, other_systems_run_and_cameras_learn_their_target_size) {
  app::App app;
  GpuSettings settings;
  settings.headless = true;
  app.add_plugins(transform::TransformPlugin{}, RenderPlugin{settings});
  int runs = 0;
  app.add_systems(app::Update, [&](ecs::World&) { ++runs; });
  auto target = add_target_image(app, 320, 200);
  Camera cam;
  cam.target = RenderTarget::image(target);
  const ecs::Entity e = app.world().spawn(cam, Projection{}, Transform{}, GlobalTransform{});
  app.update();
  app.update();
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(app.world().has_resource<RenderDevice>());
  EXPECT_EQ(app.world().get<Camera>(e)->target_size, glm::uvec2(320, 200));
  const auto& p = std::get<PerspectiveProjection>(app.world().get<Projection>(e)->kind);
  EXPECT_FLOAT_EQ(p.aspect_ratio, 1.6f);
  EXPECT_FALSE(update_until_drawn(app));
}

TEST(CameraRays, viewport_points_round_trip_through_the_world) {
  const Projection projections[] = {Projection{}, Projection::orthographic({})};
  const glm::mat4 camera = Transform::from_xyz(1, 2, 5).compute_matrix();
  for (const auto& p : projections) {
    const auto centre = viewport_to_world(p, camera, {640, 480}, {320, 240});
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->direction.z, -1.0f, 1e-5f);
    const auto ray = viewport_to_world(p, camera, {640, 480}, {100, 50});
    ASSERT_TRUE(ray);
    const glm::vec3 world_point = ray->origin + ray->direction * 3.0f;
    const auto back = world_to_viewport(p, camera, {640, 480}, world_point);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, 100.0f, 1e-2f);
    EXPECT_NEAR(back->y, 50.0f, 1e-2f);  // y grows downwards, as on the target
  }
  EXPECT_FALSE(viewport_to_world(Projection{}, camera, {0, 0}, {0, 0}));
}

}  // namespace
}  // namespace engine::render
