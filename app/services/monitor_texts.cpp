#include "app/services/monitor_texts.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/services/localized_text.h"
#include "app/services/native/record_labels.h"

namespace app::services::monitor_texts {
namespace {

namespace window_type = common_kox::data::rendering_window_type;

}  // namespace

QString refresh_rate_text(const RenderingWindow& window) {
  const auto* display = std::get_if<window_type::Display>(&window.window_type);
  const float rate = display != nullptr ? display->refresh_rate : 60.0f;
  // fmt prints a float in its shortest exact form; a whole number gets its ".0".
  std::string text = fmt::format("{}", rate);
  if (std::isfinite(rate) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return QString::fromStdString(text);
}

namespace {

// A monitor without a refresh rate of its own (an area no output scans) shows its size alone.
QString size_and_rate(const RenderingWindow& window, const QString& separator) {
  const QString size = QStringLiteral("%1x%2").arg(window.width).arg(window.height);
  const auto* display = std::get_if<window_type::Display>(&window.window_type);
  if (display != nullptr && !(display->refresh_rate > 0.0f)) return size;
  return size + separator + refresh_rate_text(window) + QStringLiteral("Hz");
}

}  // namespace

QString monitor_line(const RenderingWindow& window) {
  const QString rendering =
      localized("monitorRenderingLine", "Rendering: {resolution} @{fps}Hz",
                {services::native::resolution_label(window.properties.capture_resolution),
                 fps_label(window.properties.capture_fps)});
  return QStringLiteral("%1 ( %2 ) \u270E")
      .arg(size_and_rate(window, QStringLiteral(" @")), rendering);
}

QString monitor_selection_subtitle(const RenderingWindow& window) {
  return size_and_rate(window, QStringLiteral(" @ "));
}

bool is_primary_display(const RenderingWindow& window) {
  const auto* display = std::get_if<window_type::Display>(&window.window_type);
  return display != nullptr && display->is_primary;
}

QString resolution_entry_text(const services::native::VirtualDisplayResolution& entry,
                              const QString& title) {
  QString text = title.isEmpty() ? QString() : title + QStringLiteral(": ");
  text += QStringLiteral("%1x%2").arg(entry.width).arg(entry.height);
  if (!entry.label.empty()) {
    text += QStringLiteral(" (%1 %2)")
                .arg(QString::fromUtf8(entry.label.data(), static_cast<int>(entry.label.size())),
                     QString::fromUtf8(entry.aspectRatio.data(),
                                       static_cast<int>(entry.aspectRatio.size())));
  }
  return text;
}

QString fps_label(common_kox::data::Fps fps) {
  using common_kox::data::Fps;
  switch (fps) {
    case Fps::F30:
      return QStringLiteral("30");
    case Fps::F60:
      return QStringLiteral("60");
    case Fps::F75:
      return QStringLiteral("75");
    case Fps::F90:
      return QStringLiteral("90");
    case Fps::F120:
      return QStringLiteral("120");
  }
  return QStringLiteral("60");
}

int layout_grid_columns(double width) {
  if (!std::isfinite(width) || width <= 0) return 1;
  return std::clamp(static_cast<int>(std::floor(width / 156.0)), 1, 3);
}

bool is_single_monitor(const std::vector<RenderingWindow>& monitors) {
  return std::count_if(monitors.begin(), monitors.end(),
                       [](const auto& m) { return m.properties.enabled; }) < 2;
}

QVariantMap monitor_row(const RenderingWindow& window) {
  return {
      {QStringLiteral("id"), static_cast<qulonglong>(window.id)},
      {QStringLiteral("friendlyName"), QString::fromStdString(window.friendly_name)},
      {QStringLiteral("line"), monitor_line(window)},
      {QStringLiteral("subtitle"), monitor_selection_subtitle(window)},
      {QStringLiteral("enabled"), window.properties.enabled},
      {QStringLiteral("resolutionIndex"), static_cast<int>(window.properties.capture_resolution)},
      {QStringLiteral("fpsIndex"), static_cast<int>(window.properties.capture_fps)},
      {QStringLiteral("isPrimary"), is_primary_display(window)},
  };
}

QVariantList monitor_rows(const std::vector<RenderingWindow>& windows) {
  QVariantList rows;
  for (const auto& w : windows) rows.push_back(monitor_row(w));
  return rows;
}

}  // namespace app::services::monitor_texts
