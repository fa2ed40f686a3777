#include "app/services/native/virtual_display_tables.h"

#include <cmath>

#include "app/services/localized_text.h"
#include "shared/common_kox/numeric.h"

namespace app::services::native {

namespace {

using T = DisplayFixedSetupType;

constexpr FixedSetup kSetups[] = {
    {T::ultrawide219, {1, 1}}, {T::single, {1, 1}}, {T::g1x2, {1, 2}}, {T::g1x3, {1, 3}},
    {T::g2x1, {2, 1}},         {T::g2x2, {2, 2}},   {T::g2x3, {2, 3}}, {T::g3x2, {3, 2}},
    {T::g3x1, {3, 1}},         {T::g3x3, {3, 3}},
};

constexpr std::uint32_t kMaxSide = 16384;

}  // namespace

std::span<const FixedSetup> fixed_setups() { return kSetups; }

std::pair<std::int32_t, std::int32_t> rows_columns(DisplayFixedSetupType type) {
  for (const auto& s : kSetups) {
    if (s.type == type) return s.rowsColumns;
  }
  return {1, 1};
}

int display_count(DisplayFixedSetupType type) {
  const auto [rows, columns] = rows_columns(type);
  return rows * columns;
}

QString display_name(DisplayFixedSetupType type) {
  if (type == T::ultrawide219) return localized("arLayoutUltrawide219", "UltraWide 21:9");
  if (type == T::single) return localized("arLayoutSingle", "Single");
  const auto [rows, columns] = rows_columns(type);
  return localized("arLayoutGrid", "{first}x{second}",
                   {QString::number(rows), QString::number(columns)});
}

QString VirtualDisplayResolution::compositeKey() const {
  return QStringLiteral("%1x%2-%3-%4")
      .arg(width)
      .arg(height)
      .arg(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
           QString::fromUtf8(aspectRatio.data(), static_cast<qsizetype>(aspectRatio.size())));
}

const std::vector<VirtualDisplayResolution>& VirtualDisplayResolution::options() {
  static const std::vector<VirtualDisplayResolution> table = [] {
    const std::vector<std::uint32_t> all{24, 30, 60, 144, 240};
    const std::vector<std::uint32_t> only60{60};
    const std::vector<std::uint32_t> high{60, 144, 240};
    return std::vector<VirtualDisplayResolution>{
        {4096, 2160, "DCI 4K", "1.90:1", all},   {3840, 2160, "4K UHD", "16:9", all},
        {3840, 1600, "UltraWide", "24:10", all}, {3840, 1080, "UltraWide", "32:9", all},
        {3440, 1440, "3K", "21.5:9", all},       {3240, 2160, "3K", "3:2", only60},
        {3200, 1800, "3K", "16:9", all},         {3000, 2000, "3K", "3:2", only60},
        {2880, 1800, "2.8K", "16:10", only60},   {2880, 1620, "2.8K", "16:9", all},
        {2560, 1600, "2K", "16:10", all},        {2560, 1440, "2K", "16:9", all},
        {2560, 1080, "UltraWide", "21:9", all},  {1920, 1200, "FHD", "16:10", high},
        {1920, 1080, "FHD", "16:9", all},        {1800, 1200, "FHD", "3:2", only60},
        {1680, 1050, "HD+", "16:10", high},      {1600, 1200, "HD+", "4:3", all},
        {1600, 900, "HD+", "16:9", high},        {1440, 900, "HD", "16:10", high},
        {1280, 800, "HD", "16:10", high},        {1280, 720, "HD", "16:9", high},
    };
  }();
  return table;
}

VirtualDisplayConfig make_virtual_display_config(std::uint32_t width, std::uint32_t height,
                                                 std::string name) {
  VirtualDisplayConfig config;
  config.width = width;
  config.height = height;
  config.aux_value = 110;
  config.aux_flag = false;
  config.refresh_rate = 60;
  config.name = std::move(name);
  return config;
}

VirtualDisplayConfig to_virtual_display_config(const common_kox::data::RenderingWindow& monitor,
                                               std::string name) {
  auto config = make_virtual_display_config(monitor.width, monitor.height, std::move(name));
  namespace window_type = common_kox::data::rendering_window_type;
  if (const auto* display = std::get_if<window_type::Display>(&monitor.window_type)) {
    // A rate from the renderer may be anything a float holds.
    const float rate = display->refresh_rate;
    if (std::isfinite(rate) && rate >= 1.0f) {
      config.refresh_rate = common_kox::saturating_cast<std::uint32_t>(rate);
    }
  }
  return config;
}

bool is_requestable_size(std::uint32_t width, std::uint32_t height) {
  return width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide;
}

}  // namespace app::services::native
