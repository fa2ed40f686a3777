#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/default_plugins/default_plugins.h"

namespace engine::default_plugins {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> short_names(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back(n.substr(n.rfind("::") + 2));
  return out;
}

struct XrSessionPlugin : app::Plugin {
  void build(app::App&) override {}
};
struct XrInitPlugin : app::Plugin {
  void build(app::App&) override {}
};
struct XrEventsPlugin : app::Plugin {
  void build(app::App&) override {}
};

TEST(DefaultPlugins, members_in_order) {
  app::App app;
  ASSERT_TRUE(app.try_add_plugins(DefaultPlugins{}));
  EXPECT_EQ(
      short_names(app.plugin_names()),
      (std::vector<std::string>{"TimePlugin", "TransformPlugin", "InputPlugin", "WindowPlugin",
                                "AssetPlugin", "RenderPlugin", "PipelinedRenderingPlugin"}));
}

TEST(DefaultPlugins, placeholders_can_be_set_disabled_and_surrounded) {
  WindowPlugin no_window;
  no_window.primary_window.reset();
  no_window.exit_condition = ExitCondition::DontExit;
  app::PluginGroup group =
      DefaultPlugins{}
          .set(no_window)
          .set(assets::AssetPlugin({"assets", assets::UnapprovedPathMode::Allow}))
          .disable<PipelinedRenderingPlugin>()
          .disable<RenderPlugin>()
          .add_before<RenderPlugin>(XrSessionPlugin{})
          .add_after<XrSessionPlugin>(XrInitPlugin{})
          .add(XrEventsPlugin{});
  app::App app;
  ASSERT_TRUE(app.try_add_plugins(std::move(group)));
  EXPECT_EQ(short_names(app.plugin_names()),
            (std::vector<std::string>{"TimePlugin", "TransformPlugin", "InputPlugin",
                                      "WindowPlugin", "AssetPlugin", "XrSessionPlugin",
                                      "XrInitPlugin", "XrEventsPlugin"}));
  EXPECT_EQ(app.world().resource<assets::AssetSettings>().unapproved_path_mode,
            assets::UnapprovedPathMode::Allow);
  EXPECT_FALSE(app.is_plugin_added<RenderPlugin>());
}

TEST(MinimalPlugins, headless_loop_runs_frames_until_an_exit_request) {
  app::App app;
  app.add_plugins(MinimalPlugins{});
  app.insert_resource(time::TimeUpdateStrategy::manual_duration(5ms));
  app.add_systems(app::Update, [](ecs::World& w) {
    if (w.resource<time::Time>().frame_count() == 9) w.write_message(app::AppExit::success());
  });
  EXPECT_EQ(app.run(), app::AppExit::success());
  EXPECT_EQ(app.world().resource<time::Time>().frame_count(), 10u);
  EXPECT_EQ(app.world().resource<time::Time>().elapsed(), 50ms);
}

}  // namespace
}  // namespace engine::default_plugins
