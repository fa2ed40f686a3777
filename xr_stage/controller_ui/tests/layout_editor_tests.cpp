#include "xr_stage/controller_ui/layout_editor.h"

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/transform/transform.h"
#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/video_renderer_info.h"

namespace xr_stage::controller_ui {
namespace {

using data::DisplaySizePreset;
using engine::ecs::World;
using ipc_messages::ClientMessage;
namespace cm = ipc_messages::client_message;
using common_kox::data::RiRididDisplaySetup;

TEST(LayoutEditor, display_sides_must_be_plain_numbers_above_zero) {
  struct Case {
    const char* text;
    std::optional<float> side;
  };
  const Case cases[] = {
      {"1920", 1920.0f},
      {"1920.5", 1920.5f},
      {"+800", 800.0f},
      {"1e3", 1000.0f},
      {"1920 ", std::nullopt},
      {" 1920", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      // Not a size a display can have; sent on, they would reach the UI as null.
      {"inf", std::nullopt},
      {"NaN", std::nullopt},
      {"1e40", std::nullopt},
      {"+-3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_display_side(c.text), c.side) << c.text;
}

TEST(LayoutEditor, picking_a_size_fills_the_fields_and_custom_brings_back_the_default) {
  data::UiState ui;
  EXPECT_EQ(preset_size(ui.display_size_preset).label, "Custom");
  pick_display_size(ui, DisplaySizePreset::W1366H768);
  EXPECT_EQ(ui.display_width_input, "1366");
  EXPECT_EQ(ui.display_height_input, "768");
  ui.display_width_input = "1000";
  pick_display_size(ui, DisplaySizePreset::W1366H768);  // the current entry: nothing changes
  EXPECT_EQ(ui.display_width_input, "1000");
  pick_display_size(ui, DisplaySizePreset::Custom);
  EXPECT_EQ(ui.display_width_input, "1920");
  EXPECT_EQ(ui.display_height_input, "1080");
}

class LayoutWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    world().insert_resource(data::UiState{});
    world().add_observer([this](engine::ecs::Trigger<data::ShowPopupTrigger> t, World&) {
      popups.push_back(t->message);
    });
  }
  World& world() { return app.world(); }
  std::vector<ClientMessage> sent() {
    std::vector<ClientMessage> out;
    for (const auto& m : world().read_messages<ClientMessage>()) out.push_back(m);
    return out;
  }
  // Runs `fn` as a system, so that its commands are applied.
  template <class F>
  void run(F fn) {
    app.add_systems(engine::app::Update, [fn, done = false](World& w) mutable {
      if (!done) fn(w);
      done = true;
    });
    app.update();
  }
  engine::app::App app;
  std::vector<std::string> popups;
};

TEST_F(LayoutWorld, add_display_sends_the_size_or_says_which_side_is_wrong) {
  struct Case {
    const char* width;
    const char* height;
    const char* popup;
  };
  const Case cases[] = {{"1920", "1080", nullptr},
                        {"x", "y", "Invalid width"},  // the width is checked first
                        {"1920", "0", "Invalid height"},
                        {"nan", "1080", "Invalid width"}};
  for (const auto& c : cases) {
    popups.clear();
    auto& ui = world().resource_mut<data::UiState>();
    ui.display_width_input = c.width;
    ui.display_height_input = c.height;
    (void)sent();
    run([](World& w) { add_display(w); });
    const auto messages = sent();
    if (c.popup) {
      EXPECT_TRUE(messages.empty()) << c.width;
      EXPECT_EQ(popups, std::vector<std::string>{c.popup});
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], (ClientMessage{cm::AddDisplay{1920.0f, 1080.0f}}));
      EXPECT_TRUE(popups.empty());
    }
  }
}

TEST_F(LayoutWorld, saving_a_layout_reads_the_store_again_and_replaces_the_name) {
  test_support::TempFolder folder;
  const auto open = [&] {
    return persistent_store::init_persistent(
        folder.path(), common_kox::data::kDisplaySetupsResourceName, RiRididDisplaySetup{});
  };
  world().insert_resource(open());
  {
    auto other = open();  // the UI saves a setup meanwhile
    (void)other.update([](RiRididDisplaySetup& s) { s.insert_setup("from ui", {}); });
  }
  data::VideoRendererInfo info;
  info.rendering_window.id = 7;
  info.curvature = 0.4f;
  world().spawn(info, engine::transform::Transform::from_xyz(1, 2, 3));
  save_display_layout(world(), "desk");
  save_display_layout(world(), "desk");
  const auto stored = open().get().setups;
  ASSERT_EQ(stored.count("from ui"), 1u);
  ASSERT_EQ(stored.at("desk").size(), 1u);
  const auto& screen = stored.at("desk")[0];
  EXPECT_EQ(screen.rendering_window.id, 7u);
  EXPECT_EQ(screen.curvature, 0.4f);
  EXPECT_EQ(screen.corner_radius, 0.015f);  // no material
  EXPECT_EQ(screen.transform.translation, glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace xr_stage::controller_ui
