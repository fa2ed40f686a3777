#pragma once
// Messages from the renderer to the UI side over the UI link: one compact JSON text a line.

#include <string>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "shared/ar_driver_utils/events.h"
#include "shared/common_kox/data/rendering_window.h"
#include "shared/common_kox/json/reader.h"
#include "shared/common_kox/json/schema.h"

namespace ipc_messages {

namespace client_message {
ORVELXR_JSON_UNIT_VARIANT(Ping)
/// The answer to a `ServerMessage` `Ping`.
ORVELXR_JSON_UNIT_VARIANT(Pong)
ORVELXR_JSON_UNIT_VARIANT(Connected)
ORVELXR_JSON_UNIT_VARIANT(Disconnected)
/// Asks the UI to add a virtual display of this size in pixels (the UI truncates both).
struct AddDisplay {
  float width = 0.0f;
  float height = 0.0f;
  static auto json_variant() {
    return common_kox::json::tuple_variant("AddDisplay", &AddDisplay::width, &AddDisplay::height);
  }
  bool operator==(const AddDisplay&) const = default;
};
ORVELXR_JSON_UNIT_VARIANT(RemoveAllDisplays)
/// Asks the UI to remove the virtual display behind this screen.
ORVELXR_JSON_NEWTYPE_VARIANT(RemoveDisplay, common_kox::data::RenderingWindow, window)
/// Asks the UI to add a virtual display like this screen.
ORVELXR_JSON_NEWTYPE_VARIANT(CopyDisplay, common_kox::data::RenderingWindow, window)
/// Asks the UI to open its app mover at the mouse position.
ORVELXR_JSON_UNIT_VARIANT(BringAppToCurrentDisplay)
ORVELXR_JSON_UNIT_VARIANT(CalibrationStarted)
ORVELXR_JSON_UNIT_VARIANT(CalibrationComplete)
/// An event of the glasses bridge, passed on.
ORVELXR_JSON_NEWTYPE_VARIANT(GlassesFusionEvent, ar_driver_utils::FusionEvent, event)
/// The renderer's current camera field of view and glasses state.
ORVELXR_JSON_NEWTYPE_VARIANT(GlassesSettingsChanged, ar_driver_utils::GlassesSettingsUpdate,
                             settings)
}  // namespace client_message

/// A message from the renderer to the UI side; variants in their declaration order.
struct ClientMessage
    : common_kox::json::VariantEnum<
          client_message::Ping, client_message::Pong, client_message::Connected,
          client_message::Disconnected, client_message::AddDisplay,
          client_message::RemoveAllDisplays, client_message::RemoveDisplay,
          client_message::CopyDisplay, client_message::BringAppToCurrentDisplay,
          client_message::CalibrationStarted, client_message::CalibrationComplete,
          client_message::GlassesFusionEvent, client_message::GlassesSettingsChanged> {
  using VariantEnum::VariantEnum;
  static constexpr std::string_view json_name = "ClientMessage";
};

/// The message in one text (without its line feed); only white space may follow it.
tl::expected<ClientMessage, common_kox::json::Error> read_client_message(std::string_view text);
/// Compact JSON of the message, without the line feed. An error, and no text, for a float that
/// is not finite or a text that is not UTF-8: the receiver could not read the line back.
tl::expected<std::string, common_kox::json::Error> write_client_message(
    const ClientMessage& message);

}  // namespace ipc_messages
