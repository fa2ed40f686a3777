#include "app/features/glasses/glasses_settings_controller.h"

#include <gtest/gtest.h>

#include "app/core/dialogs/presenters.h"
#include "app/features/glasses/axis_pairing.h"
#include "app/testing/fake_glasses_renderer.h"

namespace app::features::glasses {
namespace {

using app::testing::FakeGlassesRenderer;
using ar_driver_utils::GlassesSettingsUpdate;
using ar_driver_utils::data::AxisPair;
using ar_driver_utils::data::GlassStatePersistent;
namespace sm = ipc_messages::server_message;

GlassStatePersistent reported_state() {
  GlassStatePersistent state;
  state.name = "XREAL Air 2";
  state.six_dof_sensitivity = 3.0f;
  state.auto_electrochromic_film = true;
  return state;
}

// The updates among the sent messages.
std::vector<GlassesSettingsUpdate> updates(const FakeGlassesRenderer& renderer) {
  std::vector<GlassesSettingsUpdate> out;
  for (const auto& message : renderer.sent) {
    if (const auto* update = std::get_if<sm::UpdateGlassesSettings>(&message))
      out.push_back(update->update);
  }
  return out;
}

class GlassesTuning : public ::testing::Test {
 protected:
  GlassesTuning() {
    renderer->connected = true;
    renderer->settings = GlassesSettingsUpdate{40.0f, reported_state()};
    core::dialogs::Presenters::shared().setHost(&host);
  }
  ~GlassesTuning() override {
    auto& ui = core::dialogs::Presenters::shared();
    while (ui.messages()->showing()) ui.messages()->dismiss();
    ui.setHost(nullptr);
  }
  QObject host;  // messages are shown only while a window's host is there
  std::shared_ptr<FakeGlassesRenderer> renderer = std::make_shared<FakeGlassesRenderer>();
};

TEST_F(GlassesTuning, opening_shows_the_reported_values_and_asks_a_connected_renderer_again) {
  GlassesSettingsController tuning(renderer);
  EXPECT_EQ(tuning.fov(), 40.0);
  ASSERT_TRUE(tuning.glassState());
  EXPECT_EQ(tuning.glassState()->name, "XREAL Air 2");
  EXPECT_EQ(renderer->syncs, 1);

  // A report without a field of view leaves it; a later report replaces the tuning.
  auto changed = reported_state();
  changed.yaw_sensitivity = 2.5f;
  renderer->report({std::nullopt, changed});
  EXPECT_EQ(tuning.fov(), 40.0);
  EXPECT_EQ(tuning.yawSensitivity(), 2.5);

  auto offline = std::make_shared<FakeGlassesRenderer>();
  GlassesSettingsController waiting(offline);
  EXPECT_EQ(waiting.fov(), 25.0);
  EXPECT_FALSE(waiting.hasGlassState());
  EXPECT_EQ(offline->syncs, 0);
}

TEST_F(GlassesTuning, a_dragged_slider_sends_one_whole_update_per_step_value) {
  GlassesSettingsController tuning(renderer);
  for (double v : {1.1, 1.2, 1.3, 1.4, 1.5}) tuning.setYawSensitivity(v);
  const auto sent = updates(*renderer);
  ASSERT_EQ(sent.size(), 5u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ASSERT_TRUE(sent[i].glass_state);
    EXPECT_FLOAT_EQ(sent[i].glass_state->yaw_sensitivity, 1.1f + 0.1f * static_cast<float>(i));
    EXPECT_EQ(sent[i].camera_fov, 40.0f) << "every update carries the field of view";
    // What the screen does not edit travels unchanged.
    EXPECT_EQ(sent[i].glass_state->name, "XREAL Air 2");
    EXPECT_EQ(sent[i].glass_state->six_dof_sensitivity, 3.0f);
    EXPECT_TRUE(sent[i].glass_state->auto_electrochromic_film);
  }
  tuning.setFov(90.0);
  ASSERT_EQ(updates(*renderer).size(), 6u);
  EXPECT_EQ(updates(*renderer).back().camera_fov, 90.0f);
  EXPECT_FLOAT_EQ(updates(*renderer).back().glass_state->yaw_sensitivity, 1.5f);
}

TEST_F(GlassesTuning, all_sets_every_axis_in_one_update_and_a_later_axis_leaves_all) {
  GlassesSettingsController tuning(renderer);
  tuning.setAllSensitivity(2.0);
  tuning.setYawSensitivity(0.5);
  const auto sent = updates(*renderer);
  ASSERT_EQ(sent.size(), 2u);
  const auto& all = *sent[0].glass_state;
  EXPECT_EQ(all.glasses_sensitivity, 2.0f);
  EXPECT_EQ(all.yaw_sensitivity, 2.0f);
  EXPECT_EQ(all.pitch_sensitivity, 2.0f);
  EXPECT_EQ(all.roll_sensitivity, 2.0f);
  EXPECT_EQ(sent[1].glass_state->glasses_sensitivity, 2.0f);
  EXPECT_EQ(sent[1].glass_state->yaw_sensitivity, 0.5f);
  EXPECT_EQ(tuning.glassesSensitivity(), 2.0);
}

TEST_F(GlassesTuning, switches_and_chips_change_only_their_own_field) {
  GlassesSettingsController tuning(renderer);
  tuning.setPause3Dof(true);
  tuning.setInvertPitch(true);
  tuning.setInvertRoll(true);
  tuning.setInvertYaw(true);
  const auto sent = updates(*renderer);
  ASSERT_EQ(sent.size(), 4u);
  auto expected = reported_state();
  expected.pause_3dof = true;
  expected.invert_pitch = true;
  expected.invert_roll = true;
  expected.invert_yaw = true;
  EXPECT_EQ(*sent[3].glass_state, expected);
  EXPECT_FALSE(sent[0].glass_state->invert_pitch);
}

TEST_F(GlassesTuning, pairing_replaces_the_camera_axis_pair_or_appends_it) {
  struct Case {
    const char* name;
    std::vector<AxisPair> before;
    std::vector<AxisPair> after;
  };
  const std::vector<Case> cases = {
      {"replaces the first pair of camera yaw",
       {{"pitch", "pitch"}, {"yaw", "yaw"}, {"yaw", "roll"}},
       {{"pitch", "pitch"}, {"yaw", "pitch"}, {"yaw", "roll"}}},
      {"appends when camera yaw has no pair",
       {{"roll", "roll"}},
       {{"roll", "roll"}, {"yaw", "pitch"}}},
      {"an empty list gains the pair", {}, {{"yaw", "pitch"}}},
  };
  for (const auto& c : cases) {
    auto state = reported_state();
    state.axis_pairs = c.before;
    renderer->sent.clear();
    renderer->settings = GlassesSettingsUpdate{40.0f, state};
    GlassesSettingsController tuning(renderer);
    tuning.tapGlassesNode("pitch");
    EXPECT_EQ(tuning.selectedAxis(), "pitch") << c.name;
    tuning.tapCameraNode("yaw");
    EXPECT_EQ(tuning.selectedAxis(), "") << c.name;
    ASSERT_EQ(updates(*renderer).size(), 1u) << c.name;
    EXPECT_EQ(updates(*renderer)[0].glass_state->axis_pairs, c.after) << c.name;
    EXPECT_EQ(tuning.drivers()[0], "pitch") << c.name;
  }
}

TEST_F(GlassesTuning, pairing_taps_follow_the_selection_and_the_enabled_flag) {
  GlassesSettingsController tuning(renderer);
  tuning.tapCameraNode("yaw");  // nothing selected
  tuning.tapGlassesNode("roll", false);
  EXPECT_EQ(tuning.selectedAxis(), "");
  tuning.tapGlassesNode("roll");
  tuning.tapGlassesNode("roll");  // the selected node again clears it
  EXPECT_EQ(tuning.selectedAxis(), "");
  tuning.tapGlassesNode("roll");
  tuning.tapCameraNode("pitch", false);
  EXPECT_EQ(tuning.selectedAxis(), "roll");
  EXPECT_TRUE(updates(*renderer).empty());
  EXPECT_EQ(tuning.drivers(), (QStringList{"yaw", "pitch", "roll"}));
}

TEST_F(GlassesTuning, without_a_connection_nothing_is_sent_and_reset_says_so) {
  GlassesSettingsController tuning(renderer);
  renderer->setConnected(false);
  EXPECT_FALSE(tuning.connected());
  tuning.setYawSensitivity(2.0);
  tuning.resetDefaults();
  EXPECT_TRUE(renderer->sent.empty());
  EXPECT_TRUE(core::dialogs::Presenters::shared().messages()->isCurrentMessageDisplayed(
      core::dialogs::MessageKind::Error, "RiRidid is not connected"));
  core::dialogs::Presenters::shared().messages()->dismiss();

  renderer->setConnected(true);
  renderer->report({40.0f, reported_state()});
  tuning.resetDefaults();
  ASSERT_EQ(renderer->sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<sm::ResetGlassesSettings>(renderer->sent[0]));
  EXPECT_EQ(tuning.fov(), 40.0) << "values change only with the renderer's answer";
  renderer->report({25.0f, GlassStatePersistent::default_for("XREAL Air 2")});
  EXPECT_EQ(tuning.fov(), 25.0);
}

TEST(AxisWires, rows_and_curves_follow_the_box_and_the_driving_axis) {
  // 125 high: the row spacing is 11.5, rows at 17, 62.5 and 108; 245 wide: x0 100, x1 145.
  const std::vector<AxisPair> pairs = {{"yaw", "pitch"}, {"roll", "yaw"}};
  const auto drawn = wires(pairs, 245.0, 125.0, std::string("pitch"));
  ASSERT_EQ(drawn.size(), 3u);
  struct Row {
    const char* camera;
    const char* glasses;
    double y0, y1;
    QRgb color;
    bool selected;
  };
  const Row rows[] = {{"yaw", "pitch", 62.5, 17.0, 0xFF06B6D4, true},
                      {"pitch", "pitch", 62.5, 62.5, 0xFF06B6D4, true},
                      {"roll", "yaw", 17.0, 108.0, 0xFF8B5CF6, false}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& w = drawn[i];
    EXPECT_EQ(w.camera, rows[i].camera);
    EXPECT_EQ(w.glasses, rows[i].glasses);
    EXPECT_DOUBLE_EQ(w.x0, 100.0);
    EXPECT_DOUBLE_EQ(w.x1, 145.0);
    EXPECT_DOUBLE_EQ(w.y0, rows[i].y0) << w.camera;
    EXPECT_DOUBLE_EQ(w.y1, rows[i].y1) << w.camera;
    EXPECT_DOUBLE_EQ(w.c1x, 122.5);
    EXPECT_DOUBLE_EQ(w.c1y, w.y0);
    EXPECT_DOUBLE_EQ(w.c2x, 122.5);
    EXPECT_DOUBLE_EQ(w.c2y, w.y1);
    EXPECT_EQ(w.color.rgba(), rows[i].color) << w.camera;
    EXPECT_EQ(w.selected, rows[i].selected) << w.camera;
  }
  EXPECT_TRUE(wires(pairs, 0.0, 125.0, std::nullopt).empty());
  EXPECT_TRUE(wires(pairs, 245.0, 0.0, std::nullopt).empty());
  // With no pairs every camera axis follows the glasses axis of its own name.
  for (const auto& w : wires({}, 245.0, 125.0, std::nullopt)) EXPECT_EQ(w.camera, w.glasses);
  EXPECT_EQ(axisColor("roll").rgba(), 0xFFF59E0Bu);
  EXPECT_EQ(axisColor("sideways").rgba(), 0xFF8B5CF6u);
}

}  // namespace
}  // namespace app::features::glasses
