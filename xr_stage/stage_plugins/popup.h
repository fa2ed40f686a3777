#pragma once
// PopupPlugin: short notices shown one at a time over the renderer's window, in arrival order.
// Any code raises one with `ShowPopupTrigger`.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "engine/app/app.h"
#include "xr_stage/data/app_triggers.h"

namespace xr_stage::stage_plugins {

/// A popup waiting to be shown.
struct QueuedPopup {
  std::string message;
  data::PopupKind kind = data::PopupKind::Bottom;
};

/// Popups waiting to be shown, oldest first.
struct PopupQueue {
  /// A flood of notices (a peer repeating a message) must not grow memory without end: past this
  /// many waiting popups the oldest is dropped.
  static constexpr std::size_t capacity = 32;
  std::deque<QueuedPopup> entries;
};

/// The top entity of a shown popup; it goes with its card and text when the time is up.
struct Popup {
  std::chrono::nanoseconds duration{};
  std::chrono::nanoseconds elapsed{};
  bool finished() const { return elapsed >= duration; }
};

/// "Bottom", "Center" or "Error".
std::string_view popup_kind_name(data::PopupKind kind);

class PopupPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::stage_plugins
