#include "xr_stage/stage_plugins/linux_app_launcher/linux_app_launcher.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_plugin.h"
#include "shared/icon_cache/icon_cache.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_env.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/stage_plugins/app_launcher/launcher_panel.h"
#include "xr_stage/testing/launcher_test_app.h"
#include "xr_stage/windows_apps/installed_app.h"

namespace xr_stage::stage_plugins::linux_app_launcher {
namespace {

using engine::picking::PointerButton;
using testing::Entity;
using testing::expect_at;
using windows_apps::AppCatalog;
using windows_apps::InstalledApp;

// Tile centres in the panel's space, rounded to 0.1 mm.
constexpr glm::vec3 kSlotCentres[] = {
    {-0.1422f, 0.0822f, 0.0100f},  {-0.0475f, 0.0822f, 0.0033f}, {0.0475f, 0.0822f, 0.0033f},
    {0.1422f, 0.0822f, 0.0100f},   {-0.1422f, 0, 0.0075f},       {-0.0475f, 0, 0.0008f},
    {0.0475f, 0, 0.0008f},         {0.1422f, 0, 0.0075f},        {-0.1422f, -0.0822f, 0.0100f},
    {-0.0475f, -0.0822f, 0.0033f}, {0.0475f, -0.0822f, 0.0033f}, {0.1422f, -0.0822f, 0.0100f}};

std::vector<InstalledApp> apps(std::size_t n) {
  std::vector<InstalledApp> out;
  for (std::size_t i = 0; i < n; ++i) {
    std::string name = "App " + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i);
    out.push_back({name, std::nullopt, std::nullopt, std::nullopt, static_cast<char32_t>(name[0])});
  }
  return out;
}

class LinuxAppLauncherTest : public ::testing::Test {
 protected:
  LinuxAppLauncherTest() {
    t.app.add_plugins(LinuxAppLauncherPlugin{});
    t.spawn_camera();
  }
  void catalog(std::vector<InstalledApp> list) {
    t.world().insert_resource(AppCatalog{std::move(list)});
  }
  void hide(std::vector<std::string> lower_case_names) {
    ASSERT_TRUE(t.world().resource_mut<testing::Settings>().update([&](data::AppSettings& s) {
      s.hidden_apps.insert(lower_case_names.begin(), lower_case_names.end());
    }));
  }
  const LinuxAppLauncherState& state() { return t.world().resource<LinuxAppLauncherState>(); }
  std::vector<Entity> tiles() { return t.all<LinuxAppLauncherItem>(); }
  std::vector<std::size_t> indices() {
    std::vector<std::size_t> out;
    for (const Entity e : tiles()) out.push_back(t.world().get<LinuxAppLauncherItem>(e)->index);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> texts_under(Entity parent) {
    std::vector<std::string> out;
    for (const Entity child : t.world().children_of(parent)) {
      if (const auto* text = t.world().get<LinuxLauncherText>(child)) out.push_back(text->text);
    }
    return out;
  }
  std::vector<std::string> root_texts() { return texts_under(*state().root); }
  Entity only(std::vector<Entity> entities) {
    EXPECT_EQ(entities.size(), 1u);
    return entities.at(0);
  }
  bool page_button_reacts(Entity button) {
    const std::size_t page = state().page;
    t.click(button);
    return state().page != page;
  }

  testing::LauncherTestApp t;
};

TEST_F(LinuxAppLauncherTest, thirteen_apps_make_two_pages_with_their_buttons) {
  catalog(apps(13));
  t.raise(data::ToggleLinuxAppLauncherTrigger{});
  ASSERT_TRUE(state().is_open);
  ASSERT_EQ(tiles().size(), 12u);
  for (const Entity tile : tiles()) {
    const std::size_t i = t.world().get<LinuxAppLauncherItem>(tile)->index;
    expect_at(t.transform(tile).translation, kSlotCentres[i], "slot " + std::to_string(i));
  }
  EXPECT_EQ(root_texts(), (std::vector<std::string>{"Page 1 / 2"}));
  const Entity prev = only(t.all<LinuxLauncherPrevButton>());
  const Entity next = only(t.all<LinuxLauncherNextButton>());
  expect_at(t.transform(prev).translation, {-0.085f, -0.165f, 0}, "prev");
  expect_at(t.transform(next).translation, {0.085f, -0.165f, 0}, "next");
  expect_at(t.transform(only(t.all<LinuxLauncherCloseButton>())).translation, {0, -0.165f, 0},
            "close");
  // The disabled previous button is dim and takes no pointer: no hover, no click.
  EXPECT_EQ(t.colour(t.world().children_of(prev)[0]),
            engine::render::Color::rgba(0.12f, 0.14f, 0.18f, 0.4f));
  t.hover(prev);
  EXPECT_EQ(t.world().get<LinuxLauncherHoverScale>(prev)->target, 1.0f);
  EXPECT_FALSE(page_button_reacts(prev));

  EXPECT_TRUE(page_button_reacts(next));
  EXPECT_EQ(indices(), (std::vector<std::size_t>{12}));
  expect_at(t.transform(tiles()[0]).translation, kSlotCentres[0], "slot 0 of page 2");
  EXPECT_EQ(root_texts(), (std::vector<std::string>{"Page 2 / 2"}));
  EXPECT_FALSE(page_button_reacts(only(t.all<LinuxLauncherNextButton>())));
  EXPECT_TRUE(page_button_reacts(only(t.all<LinuxLauncherPrevButton>())));
}

TEST_F(LinuxAppLauncherTest, the_gaps_between_tiles_and_buttons_belong_to_the_panel) {
  catalog(apps(13));
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  t.app.update();  // the panel's global transforms
  const auto through = [&](glm::vec2 flat) {
    return t.picked({0, 1.6f, 0}, glm::vec3(flat.x, 1.6f + flat.y, -1.35f));
  };
  const float between_columns = (page_slot(0).x + page_slot(1).x) / 2;
  for (const glm::vec2 gap :
       {glm::vec2(between_columns, 0), glm::vec2(0, app_launcher::kRowPitch / 2),
        glm::vec2(-0.0425f, -0.165f), glm::vec2(0.19f, -0.12f)}) {
    const auto hit = through(gap);
    ASSERT_TRUE(hit) << gap.x << ", " << gap.y;
    EXPECT_EQ(t.world().parent_of(*hit), *state().root);
    EXPECT_FALSE(t.world().get<LinuxAppLauncherItem>(*hit));
  }
  EXPECT_FALSE(through({0.3f, 0}));
}

TEST_F(LinuxAppLauncherTest, next_and_previous_walk_the_pages_and_stop_at_the_ends) {
  catalog(apps(25));
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  const glm::vec3 where = t.transform(*state().root).translation;
  t.move_camera(t.all<engine::render::Camera3d>()[0], {3, 0, 3}, 2.0f);  // the user turns away
  t.raise(data::NextLinuxAppLauncherPageTrigger{});
  t.raise(data::NextLinuxAppLauncherPageTrigger{});
  EXPECT_EQ(state().page, 2u);
  EXPECT_EQ(root_texts(), (std::vector<std::string>{"Page 3 / 3"}));
  EXPECT_EQ(indices(), (std::vector<std::size_t>{24}));
  EXPECT_EQ(t.transform(*state().root).translation, where);  // the panel stays put
  t.raise(data::NextLinuxAppLauncherPageTrigger{});
  EXPECT_EQ(state().page, 2u);
  // Next counts the visible apps at the moment it runs, not the tiles built before.
  t.raise(data::PrevLinuxAppLauncherPageTrigger{});
  t.raise(data::PrevLinuxAppLauncherPageTrigger{});
  t.raise(data::PrevLinuxAppLauncherPageTrigger{});
  EXPECT_EQ(state().page, 0u);
  std::vector<std::string> names;
  for (const auto& app : apps(25)) names.push_back(data::lower_case_name(app.name));
  hide(std::vector<std::string>(names.begin() + 12, names.end()));
  t.raise(data::NextLinuxAppLauncherPageTrigger{});
  EXPECT_EQ(state().page, 0u);
}

TEST_F(LinuxAppLauncherTest, one_page_has_no_page_buttons_and_the_page_survives_closing) {
  catalog(apps(25));
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  t.raise(data::NextLinuxAppLauncherPageTrigger{});
  t.raise(data::NextLinuxAppLauncherPageTrigger{});
  t.raise(data::CloseLinuxAppLauncherTrigger{});
  EXPECT_FALSE(state().is_open);
  EXPECT_EQ(state().page, 2u);
  EXPECT_TRUE(t.all<LinuxAppLauncherRoot>().empty());
  // With the list shrunk to one page the page is pulled back on the next opening.
  std::vector<std::string> names;
  for (const auto& app : apps(25)) names.push_back(data::lower_case_name(app.name));
  hide(std::vector<std::string>(names.begin() + 10, names.end()));
  t.raise(data::ToggleLinuxAppLauncherTrigger{});
  EXPECT_EQ(state().page, 0u);
  EXPECT_EQ(tiles().size(), 10u);
  EXPECT_TRUE(t.all<LinuxLauncherPrevButton>().empty());
  EXPECT_TRUE(t.all<LinuxLauncherNextButton>().empty());
  EXPECT_TRUE(root_texts().empty());
  expect_at(t.transform(only(t.all<LinuxLauncherCloseButton>())).translation, {0, -0.165f, 0},
            "close");
}

TEST_F(LinuxAppLauncherTest, with_nothing_visible_the_message_and_the_close_button_show) {
  catalog(apps(2));
  hide({"app a0", "app b1"});
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  EXPECT_TRUE(tiles().empty());
  EXPECT_EQ(root_texts(),
            (std::vector<std::string>{"No apps visible. Unhide apps in Manage Apps menu."}));
  EXPECT_EQ(t.all<LinuxLauncherCloseButton>().size(), 1u);
  EXPECT_TRUE(t.all<LinuxLauncherNextButton>().empty());
}

TEST_F(LinuxAppLauncherTest, hidden_names_are_lower_case_and_tiles_keep_catalog_indices) {
  catalog({{"Alpha", {}, {}, {}, U'A'}, {"BETA", {}, {}, {}, U'B'}, {"Gamma", {}, {}, {}, U'G'}});
  hide({"beta", "Gamma"});  // an entry with capitals hides nothing
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  EXPECT_EQ(indices(), (std::vector<std::size_t>{0, 2}));
  // Gamma, after the hidden BETA, sits in slot 1 and still carries index 2.
  for (const Entity tile : tiles()) {
    if (t.world().get<LinuxAppLauncherItem>(tile)->index == 2) {
      expect_at(t.transform(tile).translation, kSlotCentres[1], "gamma");
    }
  }
}

TEST_F(LinuxAppLauncherTest, names_longer_than_fourteen_characters_are_cut_to_twelve) {
  EXPECT_EQ(tile_label("Fourteen chars"), "Fourteen chars");
  EXPECT_EQ(tile_label("Fifteen chars!!"), "Fifteen char\u2026");
  EXPECT_EQ(
      tile_label(
          "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
      "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
  catalog({{"A very long application name", {}, {}, {}, U'A'}});
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  const Entity tile = only(tiles());
  EXPECT_EQ(texts_under(tile), (std::vector<std::string>{"A", "A very long \u2026"}));
  // The name quad is capped at 0.088 m wide; its height is kept.
  for (const Entity child : t.world().children_of(tile)) {
    const auto* text = t.world().get<LinuxLauncherText>(child);
    if (!text || text->text == "A") continue;
    EXPECT_TRUE(t.ignores_pointer(child));
    expect_at(t.transform(child).translation, {0, -0.046f, 0.005f}, "name");
    const auto* mesh = t.world().get<engine::mesh::Mesh3d>(child);
    const auto& meshes = t.world().resource<engine::assets::Assets<engine::mesh::Mesh>>();
    const auto box = meshes.get(mesh->handle.id())->compute_aabb();
    EXPECT_LE(box.max.x - box.min.x, 0.088f + 1e-6f);
  }
}

TEST_F(LinuxAppLauncherTest, tiles_show_their_icon_once_loaded_else_a_letter_on_its_colour) {
  const std::vector<std::uint8_t> rgba(8 * 8 * 4, 200);
  const auto icon = icon_cache::store_icon("/bin/x", t.folder.path().string(), 8, 8, rgba);
  ASSERT_TRUE(icon);
  const std::string broken = (t.folder.path() / "broken.png").string();
  std::ofstream(broken) << "not a png";
  catalog({{"Apps", {}, {}, icon, U'A'},
           {"Also", {}, {}, icon, U'A'},
           {"Broken", {}, {}, broken, U'B'},
           {"None", {}, {}, {}, U'N'}});
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  const auto& cache = t.world().resource<LinuxAppIconCache>().images;
  EXPECT_EQ(cache.size(), 1u);  // one entry for the shared file, none for the broken one
  for (const Entity tile : tiles()) {
    const std::size_t i = t.world().get<LinuxAppLauncherItem>(tile)->index;
    const Entity disc = t.world().children_of(tile)[0];
    const auto texts = texts_under(tile);
    if (i < 2) {
      EXPECT_EQ(t.material(disc).base_color_texture.id(), cache.begin()->second.id());
      EXPECT_EQ(texts.size(), 1u);  // the name only
    } else {
      EXPECT_FALSE(t.material(disc).base_color_texture.valid());
      EXPECT_EQ(t.colour(disc), initial_colour(i == 2 ? U'B' : U'N'));
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[0], i == 2 ? "B" : "N");
    }
  }
  // The initial A: hue 2405 mod 360 = 245 degrees.
  const auto a = initial_colour(U'A');
  EXPECT_NEAR(a.r, 0.2063f, 1e-3);
  EXPECT_NEAR(a.g, 0.1575f, 1e-3);
  EXPECT_NEAR(a.b, 0.7425f, 1e-3);
  EXPECT_EQ(a.a, 1.0f);
}

TEST_F(LinuxAppLauncherTest, a_tile_click_of_any_button_starts_its_app_then_closes) {
  catalog(apps(3));
  struct Seen {
    std::vector<std::string> order;
  };
  t.world().insert_resource(Seen{});
  t.world().add_observer(
      [](engine::ecs::Trigger<windows_apps::LaunchAppRequest> r, engine::ecs::World& w) {
        w.resource_mut<Seen>().order.push_back("launch " + std::to_string(r->index));
      });
  t.world().add_observer(
      [](engine::ecs::Trigger<data::CloseLinuxAppLauncherTrigger>, engine::ecs::World& w) {
        w.resource_mut<Seen>().order.push_back("close");
      });
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  Entity second = tiles()[0];
  for (const Entity e : tiles()) {
    if (t.world().get<LinuxAppLauncherItem>(e)->index == 1) second = e;
  }
  t.click(t.world().children_of(second)[0], PointerButton::Secondary);
  EXPECT_EQ(t.world().resource<Seen>().order, (std::vector<std::string>{"launch 1", "close"}));
  EXPECT_FALSE(state().is_open);
}

TEST_F(LinuxAppLauncherTest, hovering_grows_a_tile_but_its_label_lets_the_pointer_through) {
  catalog(apps(1));
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  const Entity tile = only(tiles());
  t.hover(t.world().children_of(tile)[0]);
  for (int frame = 0; frame < 15; ++frame) t.app.update();
  const float current = t.world().get<LinuxLauncherHoverScale>(tile)->current;
  // 0.7667^15 of the step is left after a quarter second at 60 frames a second.
  EXPECT_NEAR(1.16f - current, 0.16f * std::pow(1.0f - 14.0f / 60.0f, 15.0f), 2e-4);
  EXPECT_EQ(t.transform(tile).scale, glm::vec3(current));
  for (const Entity child : t.world().children_of(tile)) {
    if (t.world().has<LinuxLauncherText>(child)) {
      EXPECT_TRUE(t.ignores_pointer(child));
    }
  }
}

TEST_F(LinuxAppLauncherTest, an_empty_catalog_is_scanned_again_when_the_panel_opens) {
  test_support::ScopedEnv data_home{"XDG_DATA_HOME", (t.folder.path() / "data").string()};
  test_support::ScopedEnv data_dirs{"XDG_DATA_DIRS", (t.folder.path() / "none").string()};
  test_support::ScopedEnv cache{"XDG_CACHE_HOME", (t.folder.path() / "cache").string()};
  std::filesystem::create_directories(t.folder.path() / "data/applications");
  std::ofstream(t.folder.path() / "data/applications/sh.desktop")
      << "[Desktop Entry]\nType=Application\nName=Shell\nExec=/bin/sh\n";
  catalog({});
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  ASSERT_EQ(t.world().resource<AppCatalog>().apps.size(), 1u);
  EXPECT_EQ(tiles().size(), 1u);
}

TEST_F(LinuxAppLauncherTest, a_panel_opened_while_the_catalog_is_scanned_shows_it_once_it_is_in) {
  t.world().insert_resource(AppCatalog{{}, true});
  t.raise(data::OpenLinuxAppLauncherTrigger{});
  EXPECT_TRUE(tiles().empty());  // no scan of its own meanwhile
  auto& catalog = t.world().resource_mut<AppCatalog>();
  catalog.apps = apps(3);
  catalog.scanning = false;
  t.app.update();
  t.app.update();
  EXPECT_EQ(tiles().size(), 3u);
  EXPECT_TRUE(state().is_open);
}

TEST_F(LinuxAppLauncherTest, without_a_camera_it_warns_and_stays_closed) {
  for (const Entity camera : t.all<engine::render::Camera3d>()) t.world().despawn(camera);
  catalog(apps(1));
  test_support::LogCapture logs;
  t.raise(data::ToggleLinuxAppLauncherTrigger{});
  EXPECT_TRUE(logs.has("xr_stage::stage_plugins::linux_app_launcher",
                       "warning|Cannot open Linux app launcher: no active 3D camera found"));
  EXPECT_FALSE(state().is_open);
  t.spawn_camera();
  t.raise(data::ToggleLinuxAppLauncherTrigger{});
  EXPECT_TRUE(state().is_open);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::linux_app_launcher
