#include "app/features/glasses/glasses_osd_controller.h"

#include <gtest/gtest.h>

#include "app/core/dialogs/presenters.h"
#include "app/testing/fake_glasses_renderer.h"

namespace app::features::glasses {
namespace {

namespace fe = ar_driver_utils::fusion_event;
namespace fc = ar_driver_utils::fusion_command;
namespace gs = ar_driver_utils::glass_setting;
using ar_driver_utils::FusionCommand;
using ar_driver_utils::FusionEvent;
using K = GlassSettingKind;
using app::testing::FakeGlassesRenderer;

class GlassesOsd : public ::testing::Test {
 protected:
  GlassesOsd() {
    device.name = "XREAL Air 2 Pro";
    core::dialogs::Presenters::shared().setHost(&host);
  }
  ~GlassesOsd() override {
    auto& ui = core::dialogs::Presenters::shared();
    while (ui.messages()->showing()) ui.messages()->dismiss();
    ui.setHost(nullptr);
  }
  // The renderer connects and reports the glasses and what they offer.
  void connect_glasses(GlassesOsdController& osd, std::vector<fe::SupportedSetting> supported) {
    renderer->setConnected(true);
    renderer->push(FusionEvent{fe::GlassConnected{"XREAL Air 2 Pro"}});
    renderer->push(FusionEvent{fe::SupportedGlassSettings{std::move(supported)}});
    ASSERT_TRUE(osd.connected());
  }
  std::vector<K> reads() const {
    std::vector<K> out;
    for (const auto& c : renderer->commands()) {
      if (const auto* read = std::get_if<fc::ReadGlassSetting>(&c)) out.push_back(read->kind);
    }
    return out;
  }

  QObject host;
  services::native::ArDevice device;
  std::shared_ptr<FakeGlassesRenderer> renderer = std::make_shared<FakeGlassesRenderer>();
};

TEST_F(GlassesOsd, connect_starts_the_on_screen_display_mode_once_while_starting) {
  GlassesOsdController osd(renderer, device);
  QCoro::waitFor(osd.startedConnection());
  ASSERT_EQ(renderer->starts.size(), 1u);
  EXPECT_EQ(renderer->starts[0].server, services::ArServerType::osdControls);
  EXPECT_EQ(renderer->starts[0].feature, "glassesOsd");
  EXPECT_TRUE(services::getArgs(renderer->starts[0].args).isEmpty());
  renderer->setStarting(true);
  QCoro::waitFor(osd.startedConnection());
  EXPECT_EQ(renderer->starts.size(), 1u) << "a press while starting does nothing";
}

TEST_F(GlassesOsd, supported_kinds_show_in_the_fixed_order_and_each_is_read_once) {
  GlassesOsdController osd(renderer, device);
  EXPECT_FALSE(osd.connected()) << "the renderer alone is not the glasses";
  connect_glasses(
      osd,
      {{K::NativeDisplaySize, std::nullopt}, {K::Volume, 15}, {K::Brightness, 7}, {K::Volume, 10}});
  EXPECT_EQ(reads(), (std::vector<K>{K::NativeDisplaySize, K::Volume, K::Brightness}));
  const auto controls = osd.controlList();
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(controls[0].kind, K::Brightness);
  EXPECT_EQ(controls[1].kind, K::Volume);
  EXPECT_EQ(controls[1].max, 10.0) << "a kind listed twice keeps the later maximum";
  EXPECT_EQ(controls[2].kind, K::NativeDisplaySize);
  EXPECT_EQ(controls[2].value, 1.0) << "an unanswered size shows medium";

  // A value of a kind that was not listed is kept and not shown.
  renderer->push(
      FusionEvent{fe::GlassSetting{gs::DisplayMode{ar_driver_utils::DisplayMode::Stereo}}});
  renderer->push(FusionEvent{fe::GlassSetting{gs::Brightness{5}}});
  EXPECT_EQ(osd.controlList().size(), 3u);
  EXPECT_EQ(osd.controlList()[0].value, 5.0);

  renderer->push(FusionEvent{fe::SupportedGlassSettings{{}}});
  EXPECT_TRUE(osd.settingsReceived());
  EXPECT_TRUE(osd.controlList().empty()) << "no settings available for this device";
}

TEST(OsdControls, a_level_gets_a_slider_or_a_switch_by_its_maximum) {
  struct Case {
    std::optional<std::int32_t> top;
    std::optional<int> level;
    OsdControlType type;
    double max;
    int divisions;
    double value;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, OsdControlType::slider, 255, 255, 0},
      {0, std::nullopt, OsdControlType::toggle, 1, 1, 0},
      {1, 1, OsdControlType::toggle, 1, 1, 1},
      {-4, 3, OsdControlType::toggle, 1, 1, 1},
      {2, 1, OsdControlType::slider, 2, 2, 1},
      {300, 200, OsdControlType::slider, 255, 255, 200},
      {7, 9, OsdControlType::slider, 7, 7, 7},
  };
  for (const auto& c : cases) {
    const SupportedLevels levels{{K::Brightness, c.top}};
    std::map<K, GlassSetting> values;
    if (c.level)
      values[K::Brightness] = GlassSetting{gs::Brightness{static_cast<std::uint8_t>(*c.level)}};
    const auto control = controlFor(K::Brightness, levels, values);
    const std::string name = c.top ? std::to_string(*c.top) : "none";
    EXPECT_EQ(control.type, c.type) << name;
    EXPECT_EQ(control.max, c.max) << name;
    EXPECT_EQ(control.divisions, c.divisions) << name;
    EXPECT_EQ(control.value, c.value) << name;
  }
}

TEST_F(GlassesOsd, a_change_shows_at_once_and_goes_to_the_glasses) {
  GlassesOsdController osd(renderer, device);
  connect_glasses(osd, {{K::Brightness, 7}, {K::NativeDofMode, std::nullopt}});
  renderer->sent.clear();
  osd.applyLevel(static_cast<int>(K::Brightness), 3.6);
  osd.applyChoice(static_cast<int>(K::NativeDofMode), 2);
  osd.applyChoice(static_cast<int>(K::NativeDofMode), 9);  // no such entry
  EXPECT_EQ(osd.controlList()[0].value, 4.0);
  EXPECT_EQ(osd.controlList()[1].value, 2.0);
  const auto commands = renderer->commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(std::get<fc::ApplyGlassSetting>(commands[0]).setting, GlassSetting{gs::Brightness{4}});
  EXPECT_EQ(std::get<fc::ApplyGlassSetting>(commands[1]).setting,
            GlassSetting{gs::NativeDofMode{ar_driver_utils::NativeDofMode::SmoothFollow}});
  osd.refreshSettings();
  EXPECT_TRUE(std::holds_alternative<fc::QuerySupportedGlassSettings>(renderer->commands().back()));
}

TEST_F(GlassesOsd, losing_glasses_or_renderer_forgets_everything) {
  GlassesOsdController osd(renderer, device);
  connect_glasses(osd, {{K::Volume, 10}});
  renderer->push(FusionEvent{fe::GlassDisconnected{"XREAL Air 2 Pro"}});
  EXPECT_FALSE(osd.connected());
  EXPECT_FALSE(osd.settingsReceived());
  EXPECT_TRUE(osd.controlList().empty());
  EXPECT_EQ(renderer->stops, 0);

  connect_glasses(osd, {{K::Volume, 10}});
  renderer->setConnected(false);  // the renderer link drops
  EXPECT_EQ(renderer->stops, 1);
  EXPECT_FALSE(osd.settingsReceived());
  EXPECT_EQ(osd.statusMessage(), "Glasses disconnected");
}

TEST_F(GlassesOsd, the_disconnect_action_stops_the_renderer_and_the_watch_says_so) {
  GlassesOsdController osd(renderer, device);
  connect_glasses(osd, {{K::Volume, 10}});
  QCoro::waitFor(osd.disconnectedServer());
  EXPECT_GE(renderer->stops, 1);
  EXPECT_FALSE(osd.connected());
  EXPECT_EQ(osd.statusMessage(), "Glasses disconnected");
}

TEST_F(GlassesOsd, a_renderer_error_is_shown_and_leaving_stops_the_renderer) {
  {
    GlassesOsdController osd(renderer, device);
    renderer->push(FusionEvent{fe::Error{"IMU read failed"}});
    EXPECT_TRUE(core::dialogs::Presenters::shared().messages()->isCurrentMessageDisplayed(
        core::dialogs::MessageKind::Error, "IMU read failed"));
  }
  EXPECT_EQ(renderer->stops, 1) << "also when no connection was started";
  EXPECT_EQ(renderer->liveListeners(), 0);
}

}  // namespace
}  // namespace app::features::glasses
