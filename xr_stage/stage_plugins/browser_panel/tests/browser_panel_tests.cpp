#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/assets/assets.h"
#include "engine/input/keyboard.h"
#include "engine/picking/events.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/time/time.h"
#include "platform/fake/fake_browser_engine.h"
#include "shared/test_support/log_capture.h"
#include "xr_stage/data/webview_rounded_panel_material.h"

namespace xr_stage::stage_plugins::browser_panel {
namespace {

using engine::assets::AssetEvent;
using engine::assets::Assets;
using engine::ecs::Entity;
using engine::ecs::World;
using engine::input::KeyCode;
using engine::render::Image;
using Calls = std::vector<std::string>;
namespace picking = engine::picking;

constexpr const char* kLogger = "xr_stage::stage_plugins::browser_panel";

// How often each image was written, by the asset events of each frame.
struct ImageWrites {
  std::vector<AssetEvent<Image>> events;
};

class BrowserPanelTest : public ::testing::Test {
 protected:
  BrowserPanelTest() {
    app.add_plugins(engine::time::TimePlugin{}, data::WebviewRoundedMaterialPlugin{});
    world().insert_resource(
        engine::time::TimeUpdateStrategy::manual_duration(std::chrono::seconds(1)));
    BrowserPanelPlugin plugin;
    plugin.engine = engine;
    app.add_plugins(std::move(plugin));
    world().init_resource<ImageWrites>();
    app.add_systems(engine::app::Last, [](World& w) {
      for (const auto& e : w.read_messages<AssetEvent<Image>>()) {
        w.resource_mut<ImageWrites>().events.push_back(e);
      }
    });
    world().add_observer([this](engine::ecs::Trigger<WebviewTitleChanged> t) {
      reported.push_back(fmt::format("title {} {}", t->title, t->webview));
    });
    world().add_observer([this](engine::ecs::Trigger<WebviewAddressChanged> t) {
      reported.push_back(fmt::format("address {} {}", t->address, t->webview));
    });
  }

  World& world() { return app.world(); }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) app.update();
  }

  Entity spawn_surface(const std::string& url, WebviewSize size = {200, 100}) {
    auto material = world().resource_mut<Assets<data::WebviewRoundedExtension>>().add({});
    return world().spawn(WebviewSource{url}, size,
                         engine::render::MeshMaterial3d<data::WebviewRoundedExtension>{material});
  }
  platform::FakeWebViewRecord& view(std::size_t i) { return *engine->views().at(i); }
  const Image* page_of(Entity surface) {
    const auto* m =
        world().get<engine::render::MeshMaterial3d<data::WebviewRoundedExtension>>(surface);
    const auto* material = world().resource<Assets<data::WebviewRoundedExtension>>().get(m->handle);
    return world().resource<Assets<Image>>().get(material->page);
  }
  std::size_t writes_of(const Image* image, AssetEvent<Image>::Kind kind) {
    std::size_t n = 0;
    for (const auto& e : world().resource<ImageWrites>().events) {
      const auto* seen = world().resource<Assets<Image>>().get(e.id);
      if (seen == image && e.kind == kind) ++n;
    }
    return n;
  }
  void press_keys(std::initializer_list<std::pair<KeyCode, bool>> keys) {
    for (auto [key, down] : keys) {
      world().write_message(engine::input::KeyboardInput{
          key, down ? engine::input::ButtonState::Pressed : engine::input::ButtonState::Released});
    }
  }
  void focus(std::optional<Entity> surface) {
    world().resource_mut<FocusedWebview>().panel = surface;
  }

  std::shared_ptr<platform::FakeBrowserEngine> engine =
      std::make_shared<platform::FakeBrowserEngine>();
  engine::app::App app;
  std::vector<std::string> reported;
};

picking::HitData hit_at(float u, float v) {
  picking::HitData hit;
  hit.uv = glm::vec2(u, v);
  return hit;
}

TEST_F(BrowserPanelTest, a_surface_gets_one_view_and_each_new_frame_writes_its_page_image_once) {
  const Entity surface = spawn_surface("https://example.org/", {200, 100});
  frames(3);
  ASSERT_EQ(engine->views().size(), 1u);
  EXPECT_EQ(view(0).options.url, "https://example.org/");
  EXPECT_EQ(view(0).options.width, 200u);
  EXPECT_EQ(view(0).options.height, 100u);

  const Image* page = page_of(surface);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->format, engine::render::ImageFormat::Bgra8);
  EXPECT_EQ(page->width, 200u);
  EXPECT_EQ(page->height, 100u);
  EXPECT_EQ(page->data[0], 0xe0);
  EXPECT_EQ(writes_of(page, AssetEvent<Image>::Kind::Modified), 0u);  // no new frame since

  view(0).frame = platform::FakeBrowserEngine::solid_frame(200, 100, 0xff102030);
  frames(3);
  page = page_of(surface);
  EXPECT_EQ(writes_of(page, AssetEvent<Image>::Kind::Modified), 1u);
  EXPECT_EQ((std::vector<std::uint8_t>(page->data.begin(), page->data.begin() + 4)),
            (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0xff}));
}

TEST_F(BrowserPanelTest, a_frame_of_parts_writes_them_over_the_page_and_names_them_for_upload) {
  test_support::LogCapture logs;
  const Entity surface = spawn_surface("https://example.org/", {4, 2});
  frames(2);
  const std::uint64_t first = page_of(surface)->revision;
  // Pixel (1, 0) and the two pixels right of it on row 1.
  view(0).frame = platform::WebViewFrame{
      4, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {{1, 0, 1, 1}, {2, 1, 2, 1}}};
  frames(2);
  const Image* page = page_of(surface);
  EXPECT_EQ(page->data, (std::vector<std::uint8_t>{0xe0, 0xe0, 0xe0, 0xff, 1,    2,    3,    4,
                                                   0xe0, 0xe0, 0xe0, 0xff, 0xe0, 0xe0, 0xe0, 0xff,
                                                   0xe0, 0xe0, 0xe0, 0xff, 0xe0, 0xe0, 0xe0, 0xff,
                                                   5,    6,    7,    8,    9,    10,   11,   12}));
  EXPECT_EQ(page->revision, first + 1);
  EXPECT_EQ(page->changed, (std::vector<engine::render::ImageArea>{{1, 0, 1, 1}, {2, 1, 2, 1}}));

  // Parts beyond the page are dropped, and said so; the page keeps its pixels.
  const auto before = page->data;
  view(0).frame = platform::WebViewFrame{4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {{3, 1, 2, 1}}};
  frames(2);
  EXPECT_EQ(page_of(surface)->data, before);
  EXPECT_TRUE(logs.has(
      kLogger,
      fmt::format("warning|A frame of the web page of {} that does not fit its page was dropped",
                  surface)));
}

TEST_F(BrowserPanelTest, pointer_events_reach_the_view_they_hit_at_its_page_pixel) {
  const Entity a = spawn_surface("https://a.example/");
  const Entity b = spawn_surface("https://b.example/");
  frames();
  struct Case {
    const char* what;
    std::function<void(Entity)> send;
    Calls calls;
  };
  const Case cases[] = {
      {"move",
       [&](Entity e) {
         world().trigger_targets(picking::Pointer<picking::Move>{{}, {}, {hit_at(0.25f, 0.5f)}}, e);
       },
       {"move 50 50"}},
      {"press of the primary button",
       [&](Entity e) {
         world().trigger_targets(
             picking::Pointer<picking::Press>{
                 {}, {}, {picking::PointerButton::Primary, hit_at(0.5f, 0.0f)}},
             e);
       },
       {"move 100 0", "press left 100 0"}},
      {"release of the secondary button",
       [&](Entity e) {
         world().trigger_targets(
             picking::Pointer<picking::Release>{
                 {}, {}, {picking::PointerButton::Secondary, hit_at(1.0f, 1.0f)}},
             e);
       },
       {"release right 200 100"}},
      {"release of the middle button",
       [&](Entity e) {
         world().trigger_targets(
             picking::Pointer<picking::Release>{
                 {}, {}, {picking::PointerButton::Middle, hit_at(0.0f, 0.0f)}},
             e);
       },
       {"release middle 0 0"}},
      {"a wheel line up",
       [&](Entity e) {
         world().trigger_targets(
             picking::Pointer<picking::Scroll>{
                 {}, {}, {engine::input::MouseScrollUnit::Line, 0, 1, hit_at(0.5f, 0.5f)}},
             e);
       },
       {"scroll 100 50 0 40"}},
      {"pixels to the right",
       [&](Entity e) {
         world().trigger_targets(
             picking::Pointer<picking::Scroll>{
                 {}, {}, {engine::input::MouseScrollUnit::Pixel, 7, 0, hit_at(0.5f, 0.5f)}},
             e);
       },
       {"scroll 100 50 7 0"}},
      {"a hit outside the page lands on its edge",
       [&](Entity e) {
         world().trigger_targets(picking::Pointer<picking::Move>{{}, {}, {hit_at(1.5f, -0.5f)}}, e);
       },
       {"move 200 0"}},
  };
  for (const auto& c : cases) {
    view(0).calls.clear();
    view(1).calls.clear();
    c.send(b);
    EXPECT_EQ(view(1).calls, c.calls) << c.what;
    EXPECT_EQ(view(0).calls, Calls{}) << c.what;
  }
  // A hit on a child of the surface is not a hit on the page.
  const Entity child = world().spawn(engine::ecs::Parent(a));
  view(0).calls.clear();
  world().trigger_targets(picking::Pointer<picking::Move>{{}, {}, {hit_at(0.5f, 0.5f)}}, child);
  EXPECT_EQ(view(0).calls, Calls{});
}

TEST_F(BrowserPanelTest, keys_reach_only_the_focused_view_with_the_modifiers_held) {
  const Entity a = spawn_surface("https://a.example/");
  const Entity b = spawn_surface("https://b.example/");
  frames();
  press_keys({{KeyCode::KeyA, true}, {KeyCode::KeyA, false}});
  frames();
  EXPECT_EQ(view(0).calls, Calls{});  // nothing is focused
  EXPECT_EQ(view(1).calls, Calls{});

  focus(b);
  frames();
  EXPECT_TRUE(view(1).focused);
  EXPECT_FALSE(view(0).focused);
  press_keys({{KeyCode::ControlLeft, true},
              {KeyCode::KeyR, true},
              {KeyCode::KeyR, false},
              {KeyCode::ControlLeft, false},
              {KeyCode::Escape, true}});
  frames();
  EXPECT_EQ(view(1).calls, (Calls{"key 37 down control", "key 27 down control", "key 27 up control",
                                  "key 37 up", "key 9 down"}));
  EXPECT_EQ(view(0).calls, Calls{});

  focus(a);
  frames();
  EXPECT_FALSE(view(1).focused);
  EXPECT_TRUE(view(0).focused);
}

TEST_F(BrowserPanelTest, navigation_requests_go_to_the_view_they_name) {
  const Entity a = spawn_surface("https://a.example/");
  const Entity b = spawn_surface("https://b.example/");
  const Entity plain = world().spawn_empty();
  frames();
  world().write_message(RequestGoBack{b});
  world().write_message(RequestGoForward{a});
  world().write_message(RequestReload{b});
  world().write_message(RequestReload{plain});
  frames(2);
  EXPECT_EQ(view(0).calls, Calls{"forward"});
  EXPECT_EQ(view(1).calls, (Calls{"back", "reload"}));
}

TEST_F(BrowserPanelTest, titles_and_addresses_are_passed_on_naming_their_surface) {
  const Entity a = spawn_surface("https://a.example/");
  frames();
  view(0).events = {platform::web_event::TitleChanged{""},
                    platform::web_event::TitleChanged{"Hello"},
                    platform::web_event::AddressChanged{"https://a.example/next"}};
  frames();
  EXPECT_EQ(reported, (Calls{fmt::format("address https://a.example/ {}", a),
                             fmt::format("title  {}", a), fmt::format("title Hello {}", a),
                             fmt::format("address https://a.example/next {}", a)}));
}

TEST_F(BrowserPanelTest, a_new_source_loads_its_address_in_the_same_view) {
  const Entity a = spawn_surface("https://a.example/");
  frames();
  world().get_mut<WebviewSource>(a)->url = "https://other.example/";
  frames();
  ASSERT_EQ(engine->views().size(), 1u);
  EXPECT_EQ(view(0).calls, Calls{"load https://other.example/"});
}

TEST_F(BrowserPanelTest, the_view_goes_with_its_surface_or_source_and_takes_the_focus_along) {
  const Entity a = spawn_surface("https://a.example/");
  const Entity b = spawn_surface("https://b.example/");
  frames();
  focus(a);
  frames();
  world().despawn(a);
  world().remove<WebviewSource>(b);
  frames();
  EXPECT_TRUE(view(0).destroyed);
  EXPECT_TRUE(view(1).destroyed);
  EXPECT_FALSE(world().resource<FocusedWebview>().panel.has_value());

  // A source given again opens a new view, and pointer input reaches it once.
  world().insert(b, WebviewSource{"https://b.example/again"});
  frames();
  ASSERT_EQ(engine->views().size(), 3u);
  world().trigger_targets(picking::Pointer<picking::Move>{{}, {}, {hit_at(0, 0)}}, b);
  EXPECT_EQ(view(2).calls, Calls{"move 0 0"});
}

TEST_F(BrowserPanelTest, a_hidden_surface_hides_its_view) {
  const Entity a = spawn_surface("https://a.example/");
  frames();
  EXPECT_TRUE(view(0).visible);
  world().insert(a, engine::render::Visibility::Hidden);
  frames();
  EXPECT_FALSE(view(0).visible);
  world().insert(a, engine::render::Visibility::Visible);
  frames();
  EXPECT_TRUE(view(0).visible);
}

TEST_F(BrowserPanelTest, a_stopped_page_is_loaded_again_at_most_once_in_ten_seconds) {
  test_support::LogCapture logs;
  const Entity a = spawn_surface("https://a.example/");
  frames();
  view(0).events = {platform::web_event::AddressChanged{"https://a.example/inner"},
                    platform::web_event::ProcessGone{"crashed"}};
  frames();
  EXPECT_EQ(view(0).calls, Calls{"load https://a.example/inner"});
  EXPECT_TRUE(logs.has(kLogger, fmt::format("error|The web page of {} stopped: crashed", a)));

  view(0).calls.clear();
  frames(5);  // one second a frame
  view(0).events = {platform::web_event::ProcessGone{"crashed"}};
  frames();
  EXPECT_EQ(view(0).calls, Calls{});

  frames(5);
  view(0).events = {platform::web_event::ProcessGone{"crashed"}};
  frames();
  EXPECT_EQ(view(0).calls, Calls{"load https://a.example/inner"});
}

TEST_F(BrowserPanelTest, a_page_that_cannot_open_is_logged_and_its_surface_stays_white) {
  test_support::LogCapture logs;
  engine->fail_with(platform::Error{platform::ErrorKind::Failed, "no memory"});
  const Entity refused = spawn_surface("https://a.example/");
  frames(2);
  engine->fail_with(std::nullopt);
  const Entity empty = spawn_surface("https://b.example/", {0, 100});
  const Entity huge = spawn_surface("https://c.example/", {1920, 40000});
  frames(2);
  EXPECT_TRUE(engine->views().empty());
  EXPECT_EQ(page_of(refused), nullptr);
  EXPECT_EQ(logs.count(kLogger, fmt::format("error|Web page https://a.example/ of {} not opened: "
                                            "no memory",
                                            refused)),
            1u);
  EXPECT_TRUE(logs.has(kLogger, fmt::format("error|Web page https://b.example/ of {} not opened: "
                                            "a page of 0 × 100 pixels is not possible",
                                            empty)));
  EXPECT_TRUE(logs.has(kLogger, fmt::format("error|Web page https://c.example/ of {} not opened: "
                                            "a page of 1920 × 40000 pixels is not possible",
                                            huge)));
}

TEST(BrowserPanelLoading, an_engine_folder_without_the_library_is_logged_and_the_space_goes_on) {
  test_support::LogCapture logs;
  engine::app::App app;
  BrowserPanelPlugin plugin;
  plugin.runtime_folder = "/nonexistent/web";
  app.add_plugins(std::move(plugin));
  app.world().spawn(WebviewSource{"https://a.example/"});
  app.update();
  EXPECT_TRUE(logs.has(kLogger,
                       "error|Failed to load the web engine from /nonexistent/web: "
                       "/nonexistent/web/libxr_web_engine.so does not exist"));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::browser_panel
