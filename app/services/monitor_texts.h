#pragma once
// The texts and rows the display screens show for monitors and offered sizes, as pure functions.

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

#include "app/services/native/virtual_display_tables.h"
#include "shared/common_kox/data/rendering_window.h"

namespace app::services::monitor_texts {

using common_kox::data::RenderingWindow;

/// A display's refresh rate in its shortest form with at least one decimal ("60.0", "59.94");
/// 60.0 for every other kind of window.
QString refresh_rate_text(const RenderingWindow& window);
/// "1920x1080 @60.0Hz ( Rendering: 1080p @60Hz ) ✎"
QString monitor_line(const RenderingWindow& window);
/// "2560x1440 @ 144.0Hz"
QString monitor_selection_subtitle(const RenderingWindow& window);
/// Whether the window is the system's primary display.
bool is_primary_display(const RenderingWindow& window);
/// "[title: ]3840x2160[ (4K UHD 16:9)]"
QString resolution_entry_text(const services::native::VirtualDisplayResolution& entry,
                              const QString& title);
/// "30" … "120".
QString fps_label(common_kox::data::Fps fps);
/// Columns of the layout grid for the available width: one per 156 pixels, 1 to 3.
int layout_grid_columns(double width);
/// Whether fewer than two of the monitors are enabled.
bool is_single_monitor(const std::vector<RenderingWindow>& monitors);

/// One row for QML: id, friendlyName, line, subtitle, enabled, resolutionIndex, fpsIndex,
/// isPrimary.
QVariantMap monitor_row(const RenderingWindow& window);
QVariantList monitor_rows(const std::vector<RenderingWindow>& windows);

}  // namespace app::services::monitor_texts
