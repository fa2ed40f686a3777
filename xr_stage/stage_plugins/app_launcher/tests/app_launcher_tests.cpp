#include "xr_stage/stage_plugins/app_launcher/app_launcher.h"

#include <chrono>
#include <cmath>

#include "engine/time/demand_steps.h"
#include "shared/test_support/log_capture.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/stage_plugins/app_launcher/launcher_panel.h"
#include "xr_stage/testing/launcher_test_app.h"

namespace xr_stage::stage_plugins::app_launcher {
namespace {

using engine::picking::PointerButton;
using testing::Entity;
using testing::expect_at;
using testing::Transform;

// The tile centres in the panel's space, rounded to 0.1 mm.
constexpr glm::vec3 kSlotCentres[] = {{-0.1422f, 0.0822f, 0.0100f},
                                      {-0.0475f, 0.0822f, 0.0033f},
                                      {0.0475f, 0.0822f, 0.0033f},
                                      {0.1422f, 0.0822f, 0.0100f},
                                      {-0.1894f, 0, 0.0133f},
                                      {-0.0949f, 0, 0.0033f},
                                      {0, 0, 0},
                                      {0.0949f, 0, 0.0033f},
                                      {0.1894f, 0, 0.0133f},
                                      {-0.1422f, -0.0822f, 0.0100f},
                                      {-0.0475f, -0.0822f, 0.0033f},
                                      {0.0475f, -0.0822f, 0.0033f},
                                      {0.1422f, -0.0822f, 0.0100f}};

data::AppSettings with_apps(std::size_t n) {
  data::AppSettings s;
  s.web_apps.clear();
  for (std::size_t i = 0; i < n; ++i) {
    s.web_apps.push_back({"app" + std::to_string(i),
                          "App " + std::to_string(i),
                          "https://example.org/" + std::to_string(i),
                          "",
                          {0.3f, 0.5f, 0.7f}});
  }
  return s;
}

class AppLauncherTest : public ::testing::Test {
 protected:
  explicit AppLauncherTest(data::AppSettings settings = with_apps(3)) : t(std::move(settings)) {
    t.app.add_plugins(AppLauncherPlugin{});
  }
  const AppLauncherState& state() { return t.world().resource<AppLauncherState>(); }
  Entity root() { return *state().root; }
  std::vector<Entity> tiles() { return t.all<AppLauncherItem>(); }
  Entity only(std::vector<Entity> entities) {
    EXPECT_EQ(entities.size(), 1u);
    return entities.at(0);
  }

  testing::LauncherTestApp t;
};

TEST_F(AppLauncherTest, slots_pack_in_rows_of_four_five_and_four_bent_towards_the_camera) {
  for (std::size_t slot = 0; slot < 13; ++slot) {
    const Transform bent = bent_slot(web_app_slot(slot));
    expect_at(bent.translation, kSlotCentres[slot], "slot " + std::to_string(slot));
    EXPECT_EQ(bent.scale, glm::vec3(1.0f));
  }
  // A right-hand tile turns by +ax about Y, an upper one by −ay about X.
  const Transform right = bent_slot(web_app_slot(8));
  EXPECT_GT((right.rotation * glm::vec3(0, 0, 1)).x, 0.0f);
  const Transform top = bent_slot(web_app_slot(1));
  EXPECT_GT((top.rotation * glm::vec3(0, 0, 1)).y, 0.0f);
}

class EmptyListTest : public AppLauncherTest {
 protected:
  EmptyListTest() : AppLauncherTest(with_apps(0)) {}
};

TEST_F(EmptyListTest, an_empty_list_shows_only_the_edit_button_and_the_close_button) {
  t.spawn_camera();
  t.raise(data::OpenAppLauncherTrigger{});
  ASSERT_TRUE(state().is_open);
  EXPECT_TRUE(tiles().empty());
  const Entity edit = only(t.all<AppLauncherEditButton>());
  expect_at(t.transform(edit).translation, kSlotCentres[0], "edit");
  const Entity close = only(t.all<AppLauncherCloseButton>());
  expect_at(t.transform(close).translation, {0, -0.165f, 0}, "close");
  EXPECT_EQ(t.transform(close).rotation, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(t.world().parent_of(edit), root());
}

class FifteenAppsTest : public AppLauncherTest {
 protected:
  FifteenAppsTest() : AppLauncherTest(with_apps(15)) {}
};

TEST_F(FifteenAppsTest, fifteen_apps_show_the_first_twelve_and_edit_completes_the_hexagon) {
  t.spawn_camera();
  t.raise(data::OpenAppLauncherTrigger{});
  const auto shown = tiles();
  ASSERT_EQ(shown.size(), 12u);
  for (const Entity tile : shown) {
    const auto& app = t.world().get<AppLauncherItem>(tile)->app;
    const std::size_t i = std::stoul(app.id.substr(3));
    ASSERT_LT(i, 12u);
    expect_at(t.transform(tile).translation, kSlotCentres[i], app.id);
  }
  expect_at(t.transform(only(t.all<AppLauncherEditButton>())).translation, kSlotCentres[12],
            "edit");
  expect_at(t.transform(only(t.all<AppLauncherCloseButton>())).translation, {0, -0.165f, 0},
            "close");
}

TEST_F(AppLauncherTest, the_panel_opens_ahead_of_the_camera_facing_its_way) {
  t.spawn_camera({1, 1.6f, 2}, 0.5f);
  t.raise(data::OpenAppLauncherTrigger{});
  const Transform& panel = t.transform(root());
  const glm::vec3 forward = glm::angleAxis(0.5f, glm::vec3(0, 1, 0)) * glm::vec3(0, 0, -1);
  expect_at(panel.translation, glm::vec3(1, 1.6f, 2) + forward * 1.35f, "panel");
  EXPECT_NEAR(glm::dot(panel.rotation, glm::angleAxis(0.5f, glm::vec3(0, 1, 0))), 1.0f, 1e-5);
}

TEST_F(AppLauncherTest, a_camera_not_yet_placed_is_read_from_its_local_transform) {
  const Entity camera = t.spawn_camera({0, 1.6f, 0});
  *t.world().get_mut<testing::GlobalTransform>(camera) = testing::GlobalTransform{};
  // Open before the first frame propagates the camera's transform.
  t.world().trigger(data::OpenAppLauncherTrigger{});
  t.app.update();
  expect_at(t.transform(root()).translation, {0, 1.6f, -1.35f}, "panel");
}

TEST_F(AppLauncherTest, reopening_and_refreshing_rebuild_in_place_but_toggling_replaces) {
  const Entity camera = t.spawn_camera();
  t.raise(data::OpenAppLauncherTrigger{});
  const Entity first = root();
  expect_at(t.transform(first).translation, {0, 1.6f, -1.35f}, "first");
  t.move_camera(camera, {0, 1.6f, 0}, 1.2f);  // the user turns away
  ASSERT_TRUE(t.world().resource_mut<testing::Settings>().update(
      [](data::AppSettings& s) { s.web_apps.resize(1); }));
  for (const auto rebuild : {0, 1}) {
    if (rebuild == 0) t.raise(data::OpenAppLauncherTrigger{});
    if (rebuild == 1) t.raise(data::RefreshAppLauncherTrigger{});
    EXPECT_FALSE(t.world().is_alive(first));
    EXPECT_EQ(t.all<AppLauncherRoot>().size(), 1u);
    expect_at(t.transform(root()).translation, {0, 1.6f, -1.35f}, "rebuilt in place");
    EXPECT_EQ(tiles().size(), 1u);  // from the list as it is now
  }
  t.raise(data::ToggleAppLauncherTrigger{});
  EXPECT_FALSE(state().is_open);
  EXPECT_TRUE(t.all<AppLauncherRoot>().empty());
  t.raise(data::ToggleAppLauncherTrigger{});
  const glm::vec3 forward = glm::angleAxis(1.2f, glm::vec3(0, 1, 0)) * glm::vec3(0, 0, -1);
  expect_at(t.transform(root()).translation, glm::vec3(0, 1.6f, 0) + forward * 1.35f, "toggled");
}

TEST_F(AppLauncherTest, refresh_while_closed_does_nothing_and_close_only_resets) {
  t.spawn_camera();
  t.raise(data::RefreshAppLauncherTrigger{});
  EXPECT_FALSE(state().is_open);
  EXPECT_TRUE(t.all<AppLauncherRoot>().empty());
  t.raise(data::CloseAppLauncherTrigger{});
  EXPECT_FALSE(state().is_open);
  EXPECT_EQ(state().root, std::nullopt);
}

TEST_F(AppLauncherTest, without_a_camera_it_warns_and_stays_closed) {
  test_support::LogCapture logs;
  t.raise(data::OpenAppLauncherTrigger{});
  EXPECT_TRUE(logs.has("xr_stage::stage_plugins::app_launcher",
                       "warning|Cannot open app launcher: no active 3D camera found"));
  EXPECT_FALSE(state().is_open);
  EXPECT_TRUE(t.all<AppLauncherRoot>().empty());
  t.spawn_camera();
  t.raise(data::ToggleAppLauncherTrigger{});
  EXPECT_TRUE(state().is_open);
}

TEST_F(AppLauncherTest, a_tile_clicked_with_any_button_launches_its_app_and_closes) {
  t.spawn_camera();
  const auto& launched = t.record<data::LaunchWebAppTrigger>();
  for (const auto button : {PointerButton::Secondary, PointerButton::Middle}) {
    t.raise(data::OpenAppLauncherTrigger{});
    Entity tile = tiles().at(0);
    for (const Entity e : tiles()) {
      if (t.world().get<AppLauncherItem>(e)->app.id == "app1") tile = e;
    }
    // The click lands on the icon disc and bubbles to the tile.
    t.click(t.world().children_of(tile)[0], button);
    ASSERT_FALSE(launched.empty());
    EXPECT_EQ(launched.back().web_app, t.world().resource<testing::Settings>().get().web_apps[1]);
    EXPECT_FALSE(state().is_open);
    EXPECT_TRUE(t.all<AppLauncherRoot>().empty());
  }
  // Any other start of a web app closes it too.
  t.raise(data::OpenAppLauncherTrigger{});
  t.raise(data::LaunchWebAppTrigger{});
  EXPECT_FALSE(state().is_open);
}

TEST_F(AppLauncherTest, the_panel_takes_every_ray_within_its_bounds_and_none_outside) {
  t.spawn_camera();
  t.raise(data::OpenAppLauncherTrigger{});
  t.app.update();  // the panel's global transforms
  const glm::vec3 eye{0, 1.6f, 0};
  const auto through = [&](glm::vec2 flat) {
    return t.picked(eye, glm::vec3(flat.x, 1.6f + flat.y, -1.35f));
  };
  // A tile keeps its own clicks (through its icon disc).
  const auto on_tile = through(web_app_slot(0));
  ASSERT_TRUE(on_tile);
  EXPECT_TRUE(t.world().get<AppLauncherItem>(*t.world().parent_of(*on_tile)));
  // Between two tiles, between the rows and beside the close button the panel itself is hit.
  const float gap_x = (web_app_slot(0).x + web_app_slot(1).x) / 2;
  for (const glm::vec2 gap : {glm::vec2(gap_x, kRowPitch), glm::vec2(0, kRowPitch / 2),
                              glm::vec2(0.06f, -0.165f), glm::vec2(-0.17f, 0.11f)}) {
    const auto hit = through(gap);
    ASSERT_TRUE(hit) << gap.x << ", " << gap.y;
    EXPECT_EQ(t.world().parent_of(*hit), root());
    EXPECT_FALSE(t.world().get<AppLauncherItem>(*hit));
  }
  EXPECT_FALSE(through({0.3f, 0}));
  EXPECT_FALSE(through({0, -0.3f}));
}

TEST_F(AppLauncherTest, edit_asks_for_the_settings_and_close_closes) {
  t.spawn_camera();
  const auto& settings_asked = t.record<data::OpenWebAppsSettingsTrigger>();
  t.raise(data::OpenAppLauncherTrigger{});
  t.click(only(t.all<AppLauncherEditButton>()), PointerButton::Middle);
  EXPECT_EQ(settings_asked.size(), 1u);
  EXPECT_TRUE(state().is_open);  // only the settings window closes it
  t.click(only(t.all<AppLauncherCloseButton>()));
  EXPECT_FALSE(state().is_open);
  EXPECT_TRUE(t.all<AppLauncherRoot>().empty());
}

TEST_F(AppLauncherTest, hovered_tiles_grow_towards_the_hover_scale_and_shrink_back) {
  t.spawn_camera();
  t.raise(data::OpenAppLauncherTrigger{});
  const Entity tile = tiles().at(0);
  t.hover(t.world().children_of(tile)[0]);  // the icon disc
  EXPECT_EQ(t.world().get<LauncherHoverScale>(tile)->target, 1.16f);
  for (int frame = 0; frame < 15; ++frame) t.app.update();
  const float current = t.world().get<LauncherHoverScale>(tile)->current;
  EXPECT_GT(current, 1.16f - 0.02f * 0.16f);
  EXPECT_LT(current, 1.16f);
  EXPECT_EQ(t.transform(tile).scale, glm::vec3(current));
  t.unhover(tile);
  EXPECT_EQ(t.world().get<LauncherHoverScale>(tile)->target, 1.0f);
  // The Edit label and the close button's children let the pointer through.
  const Entity edit = only(t.all<AppLauncherEditButton>());
  const auto edit_children = t.world().children_of(edit);
  ASSERT_EQ(edit_children.size(), 2u);
  EXPECT_FALSE(t.ignores_pointer(edit_children[0]));
  EXPECT_TRUE(t.ignores_pointer(edit_children[1]));
  const Entity close = only(t.all<AppLauncherCloseButton>());
  for (const Entity child : t.world().children_of(close)) EXPECT_TRUE(t.ignores_pointer(child));
}

TEST_F(AppLauncherTest, a_tile_eases_over_several_frames_even_after_the_loop_slept) {
  using namespace std::chrono_literals;
  t.spawn_camera();
  t.raise(data::OpenAppLauncherTrigger{});
  const Entity tile = tiles().at(0);
  EXPECT_TRUE(engine::time::run_on_demand(t.app, 10s).asleep);  // nothing moves: no frames

  // The hover's first frame comes after two seconds of sleep.
  t.hover(tile);
  t.world().insert_resource(engine::time::TimeUpdateStrategy::manual_duration(2s));
  t.app.update();
  EXPECT_LT(t.world().get<LauncherHoverScale>(tile)->current, 1.0f + 0.16f / 2);
  const auto easing = engine::time::run_on_demand(t.app, 10s);
  EXPECT_GE(easing.frames, 10);
  EXPECT_TRUE(easing.asleep);
  EXPECT_EQ(t.world().get<LauncherHoverScale>(tile)->current, 1.16f);
  EXPECT_EQ(t.transform(tile).scale, glm::vec3(1.16f));
}

TEST_F(AppLauncherTest, tiles_show_their_icon_on_the_dark_disc) {
  t.spawn_camera();
  t.raise(data::OpenAppLauncherTrigger{});
  const Entity tile = tiles().at(0);
  EXPECT_EQ(t.colour(tile), engine::render::Color::rgba(0.18f, 0.2f, 0.26f, 0.85f));
  const auto& bg = t.material(tile);
  EXPECT_TRUE(bg.unlit);
  EXPECT_FALSE(bg.double_sided);
  EXPECT_EQ(bg.alpha_mode, engine::render::AlphaMode::Blend);
  const Entity icon = t.world().children_of(tile)[0];
  EXPECT_EQ(t.transform(icon).translation, glm::vec3(0, 0, 0.002f));
  EXPECT_TRUE(t.material(icon).base_color_texture.valid());  // the letter badge
}

}  // namespace
}  // namespace xr_stage::stage_plugins::app_launcher
