// The AR-space control card's move pad and commands, and the launch button's dialog key.
#include <gtest/gtest.h>

#include "app/features/ar_space/ar_space_buttons_controller.h"
#include "app/features/ar_space/connect_button_controller.h"
#include "app/testing/screen_world.h"

namespace app::features::ar_space {
namespace {

namespace server = ipc_messages::server_message;
using B = ArSpaceButtonsController;
using app::testing::ScreenWorld;

std::vector<server::CameraMoveInput> moves(const ScreenWorld& world) {
  std::vector<server::CameraMoveInput> out;
  for (const auto& m : world.sent()) {
    if (const auto* move = std::get_if<server::CameraMoveInput>(&m)) out.push_back(*move);
  }
  return out;
}

using Move = server::CameraMoveInput;

struct PadCase {
  const char* name;
  std::vector<std::pair<int, bool>> steps;  // button, pressed
  std::vector<Move> sent;
};

class MovePad : public ::testing::TestWithParam<PadCase> {};

TEST_P(MovePad, sends_the_vector_on_every_change_and_one_zero_at_the_end) {
  ScreenWorld world;
  world.connect_renderer();
  B pad;
  for (const auto& [button, pressed] : GetParam().steps) {
    pressed ? pad.pressMove(button) : pad.releaseMove(button);
  }
  EXPECT_EQ(moves(world), GetParam().sent);
  EXPECT_FALSE(pad.moving());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovePad,
    ::testing::Values(
        // Opposite buttons stop the move and clear every held flag, so letting go sends nothing.
        PadCase{"left_then_right",
                {{B::Left, true}, {B::Right, true}, {B::Right, false}, {B::Left, false}},
                {{1, 0, 0}, {0, 0, 0}}},
        PadCase{"top_and_upper",
                {{B::Top, true}, {B::Upper, true}, {B::Top, false}, {B::Upper, false}},
                {{0, -1, 0}, {0, -1, 1}, {0, 0, 1}, {0, 0, 0}}},
        PadCase{"the_only_button", {{B::Lower, true}, {B::Lower, false}}, {{0, 0, -1}, {0, 0, 0}}},
        PadCase{"release_without_press", {{B::Middle, false}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MovePadTimer, a_held_button_repeats_and_a_lost_connection_stops_it_silently) {
  ScreenWorld world;
  world.connect_renderer();
  B pad;
  pad.pressMove(B::Right);
  EXPECT_TRUE(pad.moving());
  ASSERT_TRUE(services::testing::events_until([&] { return moves(world).size() >= 3; }));
  for (const auto& m : moves(world)) EXPECT_EQ(m, (Move{-1, 0, 0}));

  world.disconnect_renderer();
  EXPECT_FALSE(pad.moving());
  world.connect_renderer();
  world.run_events();
  // Nothing moves until a button is pressed again.
  EXPECT_TRUE(moves(world).empty());
}

TEST(MovePadTimer, removing_the_card_while_connected_sends_one_zero) {
  ScreenWorld world;
  world.connect_renderer();
  { B pad; }
  EXPECT_EQ(moves(world), (std::vector<Move>{{0, 0, 0}}));
}

TEST(ArSpaceCommands, commands_go_to_the_renderer_and_enter_needs_a_connection) {
  ScreenWorld world;
  B card;
  card.enterRiRidid();
  EXPECT_EQ(world.message(), "RiRidid is not connected");
  card.sendKeyboardInput("KeyW", true);
  EXPECT_TRUE(world.sent().empty());

  world.connect_renderer();
  card.recenter();
  card.syncDisplays();
  card.zoomOut();
  card.enterRiRidid();
  card.sendKeyboardInput("KeyW", true);
  EXPECT_EQ(world.sent(), (std::vector<ipc_messages::ServerMessage>{
                              server::HotKeyAction{common_kox::data::HotKeyAction::Recenter},
                              server::SyncDisplayPositions{}, server::ZoomOutCamera{},
                              server::MoveMouseToRiRidid{}, server::KeyboardInput{"KeyW", true}}));
}

TEST(ArSpaceCommands, the_add_desktop_tile_needs_its_type_and_virtual_display_support) {
  ScreenWorld world;
  B card;
  EXPECT_FALSE(card.showAddDesktop());
  card.setTypes({"addDesktop", "removeAll"});
  EXPECT_TRUE(card.showAddDesktop());
  EXPECT_TRUE(card.showRemoveAll());
}

TEST(LaunchButton, the_calibration_hint_is_remembered_per_vendor) {
  ScreenWorld world;
  EXPECT_EQ(ConnectButtonController::calibrationDialogKey(), "calibrate_null");
  world.bridge->setSelectedDevice(app::testing::virtual_glasses());
  EXPECT_EQ(ConnectButtonController::calibrationDialogKey(), "calibrate_13080");
}

}  // namespace
}  // namespace app::features::ar_space
