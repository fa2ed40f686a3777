#pragma once
// Messages from the UI side to the renderer over the UI link: one compact JSON text a line.

#include <string>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "shared/ar_driver_utils/events.h"
#include "shared/common_kox/data/hotkey_action.h"
#include "shared/common_kox/data/rendering_window.h"
#include "shared/common_kox/json/reader.h"
#include "shared/common_kox/json/schema.h"

namespace ipc_messages {

namespace server_message {
/// Liveness probe; answered with `ClientMessage` `Pong`.
ORVELXR_JSON_UNIT_VARIANT(Ping)
ORVELXR_JSON_UNIT_VARIANT(Pong)
/// Asks the renderer to end.
ORVELXR_JSON_UNIT_VARIANT(Exit)
ORVELXR_JSON_UNIT_VARIANT(MoveMouseToRiRidid)
/// Opens the virtual screen the record describes.
ORVELXR_JSON_NEWTYPE_VARIANT(Activate, common_kox::data::RenderingWindow, window)
/// Closes the virtual screen the record describes.
ORVELXR_JSON_NEWTYPE_VARIANT(Deactivate, common_kox::data::RenderingWindow, window)
ORVELXR_JSON_NEWTYPE_VARIANT(ShowPopup, std::string, text)
ORVELXR_JSON_UNIT_VARIANT(StartCalibration)
ORVELXR_JSON_NEWTYPE_VARIANT(GlassesCommand, ar_driver_utils::FusionCommand, command)
/// A global hotkey that fired on the UI side.
ORVELXR_JSON_NEWTYPE_VARIANT(HotKeyAction, common_kox::data::HotKeyAction, action)
/// The camera-move input along three axes; all three 0 stops the movement.
struct CameraMoveInput {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  static auto json_variant() {
    using S = CameraMoveInput;
    return common_kox::json::tuple_variant("CameraMoveInput", &S::x, &S::y, &S::z);
  }
  bool operator==(const CameraMoveInput&) const = default;
};
ORVELXR_JSON_UNIT_VARIANT(ZoomOutCamera)
/// Moves the system's displays to match the arrangement of their screens in the AR space.
ORVELXR_JSON_UNIT_VARIANT(SyncDisplayPositions)
ORVELXR_JSON_NEWTYPE_VARIANT(UpdateGlassesSettings, ar_driver_utils::GlassesSettingsUpdate, update)
/// Answered with `ClientMessage` `GlassesSettingsChanged`.
ORVELXR_JSON_UNIT_VARIANT(SyncGlassesSettings)
ORVELXR_JSON_UNIT_VARIANT(ResetGlassesSettings)
/// One key of the UI's keyboard pad: its name and whether it is pressed (else released).
struct KeyboardInput {
  std::string key;
  bool pressed = false;
  static auto json_variant() {
    using S = KeyboardInput;
    return common_kox::json::tuple_variant("KeyboardInput", &S::key, &S::pressed);
  }
  bool operator==(const KeyboardInput&) const = default;
};
ORVELXR_JSON_NEWTYPE_VARIANT(SetBasicModeCurvature, float, curvature)
ORVELXR_JSON_NEWTYPE_VARIANT(SetBasicModeGap, float, gap)
}  // namespace server_message

/// A message from the UI side to the renderer; variants in their declaration order.
struct ServerMessage
    : common_kox::json::VariantEnum<
          server_message::Ping, server_message::Pong, server_message::Exit,
          server_message::MoveMouseToRiRidid, server_message::Activate, server_message::Deactivate,
          server_message::ShowPopup, server_message::StartCalibration,
          server_message::GlassesCommand, server_message::HotKeyAction,
          server_message::CameraMoveInput, server_message::ZoomOutCamera,
          server_message::SyncDisplayPositions, server_message::UpdateGlassesSettings,
          server_message::SyncGlassesSettings, server_message::ResetGlassesSettings,
          server_message::KeyboardInput, server_message::SetBasicModeCurvature,
          server_message::SetBasicModeGap> {
  using VariantEnum::VariantEnum;
  static constexpr std::string_view json_name = "ServerMessage";
};

/// The message in one text (without its line feed); only white space may follow it.
tl::expected<ServerMessage, common_kox::json::Error> read_server_message(std::string_view text);
/// Compact JSON of the message, without the line feed. An error, and no text, for a float that
/// is not finite or a text that is not UTF-8: the receiver could not read the line back.
tl::expected<std::string, common_kox::json::Error> write_server_message(
    const ServerMessage& message);

}  // namespace ipc_messages
