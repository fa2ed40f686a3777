#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"

namespace {

using common_kox::data::HotKeyAction;
using common_kox::data::RenderingWindow;
using ipc_messages::ClientMessage;
using ipc_messages::read_client_message;
using ipc_messages::read_server_message;
using ipc_messages::ServerMessage;
using ipc_messages::write_client_message;
using ipc_messages::write_server_message;
namespace server = ipc_messages::server_message;
namespace client = ipc_messages::client_message;
namespace command = ar_driver_utils::fusion_command;
namespace event = ar_driver_utils::fusion_event;

// The checked writer's one refusal text: non-finite floats and texts that are not UTF-8.
constexpr std::string_view kUnwritable =
    "a number that is not finite, a text that is not UTF-8 or an unnamed enum value cannot be "
    "written";

RenderingWindow monitor() {
  RenderingWindow w;
  w.id = 2;
  w.name = "DP-1";
  w.friendly_name = "Dell";
  w.x = -1920;
  w.width = 1920;
  w.height = 1080;
  w.scale_factor = 1.0;
  return w;
}

constexpr std::string_view kMonitorJson =
    R"({"id":2,"name":"DP-1","friendly_name":"Dell","x":-1920,"y":0,"width":1920,)"
    R"("height":1080,"scale_factor":1.0,"window_type":{"Display":{"rotation":0.0,)"
    R"("refresh_rate":60.0,"is_primary":false}},"properties":{"enabled":true,)"
    R"("capture_resolution":"R1080p","capture_fps":"F60"},"pipewire_node_id":null})";

std::string with_monitor(std::string_view variant) {
  return "{\"" + std::string(variant) + "\":" + std::string(kMonitorJson) + "}";
}

std::string server_error(std::string_view text) {
  auto r = read_server_message(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().text;
}

std::string client_error(std::string_view text) {
  auto r = read_client_message(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().text;
}

TEST(ServerMessageJson, every_variant_written_compactly_and_read_back) {
  ar_driver_utils::GlassesSettingsUpdate fov_only{50.0f, std::nullopt};
  const std::vector<std::pair<ServerMessage, std::string>> cases = {
      {server::Ping{}, R"("Ping")"},
      {server::Pong{}, R"("Pong")"},
      {server::Exit{}, R"("Exit")"},
      {server::MoveMouseToRiRidid{}, R"("MoveMouseToRiRidid")"},
      {server::Activate{monitor()}, with_monitor("Activate")},
      {server::Deactivate{monitor()}, with_monitor("Deactivate")},
      {server::ShowPopup{"two\nlines \"quoted\""}, R"({"ShowPopup":"two\nlines \"quoted\""})"},
      {server::StartCalibration{}, R"("StartCalibration")"},
      {server::GlassesCommand{command::Recenter{}}, R"({"GlassesCommand":"Recenter"})"},
      {server::GlassesCommand{command::ReadGlassSetting{ar_driver_utils::GlassSettingKind::Volume}},
       R"({"GlassesCommand":{"ReadGlassSetting":"Volume"}})"},
      {server::HotKeyAction{HotKeyAction::BackToRiRidid}, R"({"HotKeyAction":"BackToRiRidid"})"},
      {server::HotKeyAction{HotKeyAction::BringOrvelXrToMousePosition},
       R"({"HotKeyAction":"BringOrvelXrToMousePosition"})"},
      {server::HotKeyAction{HotKeyAction::ManageApps}, R"({"HotKeyAction":"ManageApps"})"},
      {server::HotKeyAction{HotKeyAction::MoveAllAppsToFocusedDisplay},
       R"({"HotKeyAction":"MoveAllAppsToFocusedDisplay"})"},
      {server::HotKeyAction{HotKeyAction::Recenter}, R"({"HotKeyAction":"Recenter"})"},
      {server::HotKeyAction{HotKeyAction::TogglePause3dof},
       R"({"HotKeyAction":"TogglePause3dof"})"},
      {server::CameraMoveInput{0.5f, -1.0f, 0.1f}, R"({"CameraMoveInput":[0.5,-1.0,0.1]})"},
      {server::ZoomOutCamera{}, R"("ZoomOutCamera")"},
      {server::SyncDisplayPositions{}, R"("SyncDisplayPositions")"},
      {server::UpdateGlassesSettings{fov_only},
       R"({"UpdateGlassesSettings":{"camera_fov":50.0,"glass_state":null}})"},
      {server::SyncGlassesSettings{}, R"("SyncGlassesSettings")"},
      {server::ResetGlassesSettings{}, R"("ResetGlassesSettings")"},
      {server::KeyboardInput{"KeyA", true}, R"({"KeyboardInput":["KeyA",true]})"},
      {server::SetBasicModeCurvature{0.25f}, R"({"SetBasicModeCurvature":0.25})"},
      {server::SetBasicModeGap{1e-7f}, R"({"SetBasicModeGap":1e-7})"},
  };
  for (const auto& [message, text] : cases) {
    EXPECT_EQ(write_server_message(message), text);
    EXPECT_EQ(read_server_message(text), message) << text;
  }
}

TEST(ServerMessageJson, reading_accepts_what_the_link_allows) {
  const std::pair<std::string_view, ServerMessage> reads[] = {
      {R"("ZoomOutCamera")", server::ZoomOutCamera{}},
      {R"({"ZoomOutCamera": null})", server::ZoomOutCamera{}},
      {" \t\"Ping\" \r", server::Ping{}},  // blanks and a carriage return may follow
      {R"({"KeyboardInput": ["KeyA", true]})", server::KeyboardInput{"KeyA", true}},
      {R"({"CameraMoveInput": [0, 0, 0]})", server::CameraMoveInput{}},
      {R"({"HotKeyAction": "TogglePause3dof"})",
       server::HotKeyAction{HotKeyAction::TogglePause3dof}},
      {R"({"HotKeyAction": {"Recenter": null}})", server::HotKeyAction{HotKeyAction::Recenter}},
      {R"({"UpdateGlassesSettings": {}})", server::UpdateGlassesSettings{}},
  };
  for (const auto& [text, message] : reads) EXPECT_EQ(read_server_message(text), message) << text;
  // Integers are floats on the link, and are written back as such.
  EXPECT_EQ(write_server_message(*read_server_message(R"({"CameraMoveInput": [0, 0, 0]})")),
            R"({"CameraMoveInput":[0.0,0.0,0.0]})");
}

TEST(ServerMessageJson, reading_errors) {
  const std::pair<std::string_view, std::string_view> errors[] = {
      {R"({"ZoomOutCamera": 1})", "invalid type: integer `1`, expected unit at line 1 column 19"},
      {R"("ShowPopup")",
       "invalid type: unit variant, expected newtype variant at line 1 column 11"},
      {R"("KeyboardInput")",
       "invalid type: unit variant, expected tuple variant at line 1 column 15"},
      {R"("CameraMoveInput")",
       "invalid type: unit variant, expected tuple variant at line 1 column 17"},
      {R"({"KeyboardInput": ["KeyA"]})",
       "invalid length 1, expected tuple variant ServerMessage::KeyboardInput with 2 elements at "
       "line 1 column 26"},
      {R"({"KeyboardInput": ["KeyA", true, 1]})", "trailing characters at line 1 column 34"},
      {R"({"KeyboardInput": ["KeyA", 1]})",
       "invalid type: integer `1`, expected a boolean at line 1 column 28"},
      {R"({"KeyboardInput": [65, true]})",
       "invalid type: integer `65`, expected a string at line 1 column 21"},
      {R"({"CameraMoveInput": [1, 2]})",
       "invalid length 2, expected tuple variant ServerMessage::CameraMoveInput with 3 elements "
       "at line 1 column 26"},
      {R"({"SetBasicModeGap": null})", "invalid type: null, expected f32 at line 1 column 24"},
      {R"({"Ping": null, "Pong": null})", "expected value at line 1 column 14"},
      {R"("Ping" "Pong")", "trailing characters at line 1 column 8"},
      {"\"Ping\"\n\"Pong\"", "trailing characters at line 2 column 1"},
      {std::string_view("\"Ping\"\0garbage", 14), "trailing characters at line 1 column 7"},
      {R"({"HotKeyAction": "togglePause3dof"})",
       "unknown variant `togglePause3dof`, expected one of `BackToRiRidid`, "
       "`BringOrvelXrToMousePosition`, `ManageApps`, `MoveAllAppsToFocusedDisplay`, `Recenter`, "
       "`TogglePause3dof` at line 1 column 34"},
      {R"({"Shout": "valid payload"})",
       "unknown variant `Shout`, expected one of `Ping`, `Pong`, `Exit`, `MoveMouseToRiRidid`, "
       "`Activate`, `Deactivate`, `ShowPopup`, `StartCalibration`, `GlassesCommand`, "
       "`HotKeyAction`, `CameraMoveInput`, `ZoomOutCamera`, `SyncDisplayPositions`, "
       "`UpdateGlassesSettings`, `SyncGlassesSettings`, `ResetGlassesSettings`, `KeyboardInput`, "
       "`SetBasicModeCurvature`, `SetBasicModeGap` at line 1 column 9"},
      {"[\"Ping\"]", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"Activate": {"id": 1}})", "missing field `name` at line 1 column 22"},
  };
  for (const auto& [text, error] : errors) EXPECT_EQ(server_error(text), error) << text;
}

TEST(ServerMessageJson, writing_refuses_what_the_receiver_could_not_read) {
  const ServerMessage refused[] = {
      server::CameraMoveInput{0.0f, NAN, 0.0f},
      server::SetBasicModeCurvature{INFINITY},
      server::SetBasicModeGap{-INFINITY},
      // Written as null the field of view would read as "absent" and silently keep the old one.
      server::UpdateGlassesSettings{{NAN, std::nullopt}},
      server::GlassesCommand{command::SetImuFilter{ar_driver_utils::imu_filter::Madgwick{NAN}}},
  };
  for (const auto& message : refused) {
    auto r = write_server_message(message);
    ASSERT_FALSE(r.has_value()) << *r;
    EXPECT_EQ(r.error().text, kUnwritable);
  }
  EXPECT_EQ(write_server_message(server::ShowPopup{"caf\xC3"}).error().text, kUnwritable);
  EXPECT_EQ(write_server_message(server::KeyboardInput{"\xED\xA0\x80", true}).error().text,
            kUnwritable);  // an encoded surrogate
  EXPECT_EQ(write_server_message(server::ShowPopup{"Grüße 😀"}), R"({"ShowPopup":"Grüße 😀"})");
}

TEST(ClientMessageJson, every_variant_written_compactly_and_read_back) {
  const std::vector<std::pair<ClientMessage, std::string>> cases = {
      {client::Ping{}, R"("Ping")"},
      {client::Pong{}, R"("Pong")"},
      {client::Connected{}, R"("Connected")"},
      {client::Disconnected{}, R"("Disconnected")"},
      {client::AddDisplay{1920.0f, 1080.0f}, R"({"AddDisplay":[1920.0,1080.0]})"},
      {client::RemoveAllDisplays{}, R"("RemoveAllDisplays")"},
      {client::RemoveDisplay{monitor()}, with_monitor("RemoveDisplay")},
      {client::CopyDisplay{monitor()}, with_monitor("CopyDisplay")},
      {client::BringAppToCurrentDisplay{}, R"("BringAppToCurrentDisplay")"},
      {client::CalibrationStarted{}, R"("CalibrationStarted")"},
      {client::CalibrationComplete{}, R"("CalibrationComplete")"},
      {client::GlassesFusionEvent{event::UpdateImu{{0, 0, 0, 1}, std::nullopt}},
       R"({"GlassesFusionEvent":{"UpdateImu":[[0.0,0.0,0.0,1.0],null]}})"},
      {client::GlassesFusionEvent{event::GlassConnected{"Rokid Max"}},
       R"({"GlassesFusionEvent":{"GlassConnected":"Rokid Max"}})"},
      {client::GlassesSettingsChanged{{25.0f, std::nullopt}},
       R"({"GlassesSettingsChanged":{"camera_fov":25.0,"glass_state":null}})"},
  };
  for (const auto& [message, text] : cases) {
    EXPECT_EQ(write_client_message(message), text);
    EXPECT_EQ(read_client_message(text), message) << text;
  }

  ar_driver_utils::GlassesSettingsUpdate full{
      90.0f, ar_driver_utils::data::GlassStatePersistent::default_for("G")};
  const ClientMessage changed = client::GlassesSettingsChanged{full};
  EXPECT_EQ(read_client_message(*write_client_message(changed)), changed);
}

TEST(ClientMessageJson, reading_errors_and_refused_writes) {
  const std::pair<std::string_view, std::string_view> errors[] = {
      {R"({"AddDisplay": [1920]})",
       "invalid length 1, expected tuple variant ClientMessage::AddDisplay with 2 elements at line "
       "1 column 21"},
      {R"("AddDisplay")", "invalid type: unit variant, expected tuple variant at line 1 column 12"},
      {R"({"Pong": {}})", "invalid type: map, expected unit at line 1 column 10"},
      {R"({"Ping!": null})",
       "unknown variant `Ping!`, expected one of `Ping`, `Pong`, `Connected`, `Disconnected`, "
       "`AddDisplay`, `RemoveAllDisplays`, `RemoveDisplay`, `CopyDisplay`, "
       "`BringAppToCurrentDisplay`, `CalibrationStarted`, `CalibrationComplete`, "
       "`GlassesFusionEvent`, `GlassesSettingsChanged` at line 1 column 9"},
      {R"({"GlassesFusionEvent": {"CalibrationProgress": null}})",
       "invalid type: null, expected f32 at line 1 column 51"},
      {"true", "expected value at line 1 column 1"},
  };
  for (const auto& [text, error] : errors) EXPECT_EQ(client_error(text), error) << text;

  EXPECT_EQ(write_client_message(client::AddDisplay{NAN, 1080.0f}).error().text, kUnwritable);
  EXPECT_EQ(write_client_message(client::GlassesFusionEvent{event::CalibrationProgress{NAN}})
                .error()
                .text,
            kUnwritable);
  EXPECT_EQ(
      write_client_message(client::GlassesFusionEvent{event::GlassConnected{"\xFF"}}).error().text,
      kUnwritable);
}

}  // namespace
