#include "xr_stage/stage_plugins/server_mouse_handler.h"

#include <cmath>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/ar_driver_utils/events.h"

namespace xr_stage::stage_plugins {
namespace {

using ar_driver_utils::FusionEvent;
using ar_driver_utils::fusion_event::UpdateImu;
using Moves = std::vector<std::pair<int, int>>;

struct Recorder : PointerInjector {
  void move_relative(std::int32_t dx, std::int32_t dy) override { moves.emplace_back(dx, dy); }
  Moves moves;
};

UpdateImu yaw(float radians, float sign = 1.0f) {
  return UpdateImu{{0.0f, sign * std::sin(radians / 2), 0.0f, sign * std::cos(radians / 2)}, std::nullopt};
}

Moves run(const std::vector<UpdateImu>& poses, bool invert = false) {
  auto recorder = std::make_shared<Recorder>();
  engine::app::App app;
  ServerMouseHandler plugin(2000.0f, invert, false);
  plugin.injector = recorder;
  app.add_plugins(std::move(plugin));
  for (const auto& p : poses) app.world().write_message(FusionEvent(p));
  app.update();
  return recorder->moves;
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
      {"slow turn", {yaw(0.1f), yaw(0.1004f), yaw(0.1008f), yaw(0.1012f)}, false, {{-1, 0}, {-1, 0}}},
      // Pausing sends the identity: the pointer neither jumps there nor back.
      {"pause", {yaw(0.3f), UpdateImu{{0, 0, 0, 1}, std::nullopt}, yaw(-0.3f), yaw(-0.3f)}, false, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.poses, c.invert), c.expected) << c.name;
}

TEST(ServerMouseHandler, without_a_pointer_backend_start_up_fails_and_hid_mode_moves_nothing) {
  engine::app::App failing;
  failing.add_plugins(ServerMouseHandler(2000.0f, false, false));
  failing.update();
  ASSERT_TRUE(failing.should_exit().has_value());
  EXPECT_FALSE(failing.should_exit()->is_success());

  auto recorder = std::make_shared<Recorder>();
  engine::app::App hid;
  ServerMouseHandler plugin(2000.0f, false, true);
  plugin.injector = recorder;
  hid.add_plugins(std::move(plugin));
  hid.world().write_message(FusionEvent(yaw(0.0f)));
  hid.world().write_message(FusionEvent(yaw(0.5f)));
  hid.update();
  EXPECT_TRUE(recorder->moves.empty());
  EXPECT_FALSE(hid.should_exit().has_value());
}

}  // namespace
}  // namespace xr_stage::stage_plugins
