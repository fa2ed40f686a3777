#pragma once
// DiagnosticManagerPlugin: the on-screen diagnostics panel: frame rate, frame time, CPU and
// memory of the renderer and of the machine, and the entity count, refreshed once a second. A
// panel is dragged by its header, raised by a press and folded by a header click.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/render/color.h"

namespace xr_stage::stage_plugins::diagonstic_manager {

/// Which value of a measurement a row shows.
enum class DiagnosticStatistic { Latest, Average, Smoothed };

/// One row of a panel.
struct DiagnosticsOverlayEntry {
  std::string path;
  DiagnosticStatistic statistic = DiagnosticStatistic::Smoothed;
  std::uint16_t decimals = 1;
};

/// One panel (component); its nodes are built when it appears.
struct DiagnosticsOverlayPanel {
  std::string title;
  std::vector<DiagnosticsOverlayEntry> entries;

  /// "Diagnostics" with the seven standard rows.
  static DiagnosticsOverlayPanel standard();
};

/// The full-window plane every panel hangs under.
struct DiagnosticsOverlayRoot {};
/// A panel's header node.
struct DiagnosticsOverlayHeader {};
/// A panel's table node, whose children are the cells.
struct DiagnosticsOverlayContents {};
/// A table cell: row from 1, column 1 (name) or 2 (value).
struct DiagnosticsOverlayCell {
  std::uint32_t row = 1;
  std::uint32_t column = 1;
};

/// The look of every panel text (a resource).
struct DiagnosticsOverlayTextStyle {
  float font_size = 14.0f;
  engine::render::Color color = engine::render::Color::white();
};

class DiagnosticManagerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// The text of one row's value: "Missing" without the measurement, "No sample" and the suffix
/// without a value, else the value with the entry's decimals and the suffix.
std::string diagnostic_value_text(engine::ecs::World& world, const DiagnosticsOverlayEntry& entry);

}  // namespace xr_stage::stage_plugins::diagonstic_manager
