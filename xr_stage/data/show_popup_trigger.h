#pragma once
// The one-shot trigger that queues a short notice over the AR space.

#include <cstdint>
#include <string>

namespace xr_stage::data {

/// How a popup looks: a line near the lower left, a centred card, or an error card.
enum class PopupKind : std::uint8_t { Bottom = 0, Center = 1, Error = 2 };

/// Queue a popup with this text.
struct ShowPopupTrigger {
  std::string message;
  PopupKind kind = PopupKind::Bottom;
};

}  // namespace xr_stage::data
