#include "xr_stage/ar_server_plugins/server_mouse_handler.h"

#include <stdlib.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fake/fake_input_injector.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"

namespace xr_stage::ar_server_plugins {
namespace {

using ar_driver_utils::FusionEvent;
using ar_driver_utils::fusion_event::UpdateImu;
using Moves = std::vector<std::pair<int, int>>;

// Puts a recording injector in place of the process's one for the test's scope.
struct Recorder {
  Moves moves() const {
    Moves out;
    for (const auto& r : fake->records()) {
      EXPECT_FALSE(r.window.has_value());
      EXPECT_EQ(r.event.kind, platform::InputEvent::Kind::MoveBy);
      out.emplace_back(r.event.x, r.event.y);
    }
    return out;
  }
  std::shared_ptr<platform::FakeInputInjector> fake =
      std::make_shared<platform::FakeInputInjector>();
  test_support::ScopedFacility<platform::InputInjector> injector{platform::set_input_injector,
                                                                 fake};
};

UpdateImu yaw(float radians, float sign = 1.0f) {
  return UpdateImu{{0.0f, sign * std::sin(radians / 2), 0.0f, sign * std::cos(radians / 2)},
                   std::nullopt};
}

Moves run(const std::vector<UpdateImu>& poses, bool invert = false) {
  Recorder recorder;
  engine::app::App app;
  app.add_plugins(ServerMouseHandler(2000.0f, invert, false));
  for (const auto& p : poses) app.world().write_message(FusionEvent(p));
  app.update();
  EXPECT_FALSE(app.should_exit().has_value());
  return recorder.moves();
}

TEST(ServerMouseHandler, head_turns_move_the_pointer) {
  struct Case {
    const char* name;
    std::vector<UpdateImu> poses;
    bool invert;
    Moves expected;
  };
  const std::vector<Case> cases = {
      {"still", {yaw(0.1f), yaw(0.1f)}, false, {}},
      {"yaw", {yaw(0.1f), yaw(0.1102f)}, false, {{-20, 0}}},
      {"inverted", {yaw(0.1f), yaw(0.1102f)}, true, {{20, 0}}},
      // q and -q are one orientation: no jump across the long arc.
      {"sign flip", {yaw(0.1f), yaw(0.1102f, -1.0f)}, false, {{-20, 0}}},
      // 0.0004 rad is 0.8 units: every fifth event or so the carry makes a whole unit.
      {"slow turn",
       {yaw(0.1f), yaw(0.1004f), yaw(0.1008f), yaw(0.1012f)},
       false,
       {{-1, 0}, {-1, 0}}},
      // An exact identity pose is a real pose when tracking is not paused: the first move
      // away from it is as long as any other.
      {"from identity", {UpdateImu{{0, 0, 0, 1}, std::nullopt}, yaw(0.04355f)}, false, {{-87, 0}}},
      {"through identity",
       {yaw(-0.04355f), UpdateImu{{0, 0, 0, 1}, std::nullopt}, yaw(0.04355f)},
       false,
       {{-87, 0}, {-87, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.poses, c.invert), c.expected) << c.name;
}

TEST(ServerMouseHandler, while_paused_the_identity_drops_the_reference_instead_of_jumping) {
  test_support::TempFolder folder;
  Recorder recorder;
  engine::app::App app;
  app.add_plugins(ServerMouseHandler(2000.0f, false, false));
  app.insert_resource(ar_driver_utils::data::load_glass_state("Remote", folder.path()));
  auto frame = [&](const UpdateImu& pose, bool paused) {
    app.world()
        .resource_mut<persistent_store::Persistent<ar_driver_utils::data::GlassStatePersistent>>()
        .get_mut()
        .pause_3dof = paused;
    app.world().write_message(FusionEvent(pose));
    app.update();
  };
  frame(yaw(0.3f), false);
  frame(UpdateImu{{0, 0, 0, 1}, std::nullopt}, true);
  frame(yaw(-0.3f), false);
  frame(yaw(-0.3f), false);
  EXPECT_TRUE(recorder.moves().empty()) << recorder.moves().size();
}

TEST(ServerMouseHandler, a_refused_move_is_lost_and_the_next_pose_moves_on) {
  Recorder recorder;
  engine::app::App app;
  app.add_plugins(ServerMouseHandler(2000.0f, false, false));
  app.world().write_message(FusionEvent(yaw(0.1f)));
  app.update();
  recorder.fake->set_failing(true);
  app.world().write_message(FusionEvent(yaw(0.1102f)));
  app.update();
  recorder.fake->set_failing(false);
  app.world().write_message(FusionEvent(yaw(0.1204f)));
  app.update();
  EXPECT_EQ(recorder.moves(), (Moves{{-20, 0}}));
}

TEST(ServerMouseHandler, without_an_injector_start_up_fails_and_hid_mode_moves_nothing) {
  // No fake and no display: the real injector cannot be made.
  engine::app::App failing;
  {
    test_support::ScopedEnv no_display("DISPLAY", std::nullopt);
    test_support::ScopedEnv no_platform("ORVELXR_PLATFORM", std::nullopt);
    failing.add_plugins(ServerMouseHandler(2000.0f, false, false));
    failing.update();
  }
  ASSERT_TRUE(failing.should_exit().has_value());
  EXPECT_FALSE(failing.should_exit()->is_success());
  EXPECT_EQ(failing.world().resource<MouseEventHandler>().injector, nullptr);

  Recorder recorder;
  engine::app::App hid;
  hid.add_plugins(ServerMouseHandler(2000.0f, false, true));
  hid.world().write_message(FusionEvent(yaw(0.0f)));
  hid.world().write_message(FusionEvent(yaw(0.5f)));
  hid.update();
  EXPECT_TRUE(recorder.moves().empty());
  EXPECT_EQ(hid.world().resource<MouseEventHandler>().injector, nullptr);
  EXPECT_FALSE(hid.should_exit().has_value());
}

}  // namespace
}  // namespace xr_stage::ar_server_plugins
