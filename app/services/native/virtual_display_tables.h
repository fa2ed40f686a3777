#pragma once
// What can be asked of the virtual display driver: the fixed layouts of the basic display setup
// and the sizes offered for a new virtual display.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/services/native/native_core_api.h"

namespace app::services::native {

enum class DisplayFixedSetupType {
  ultrawide219,
  single,
  g1x2,
  g1x3,
  g2x1,
  g2x2,
  g2x3,
  g3x2,
  g3x1,
  g3x3
};

struct FixedSetup {
  DisplayFixedSetupType type;
  /// Passed to the renderer as `fixed_row_column`; one curved display for the ultrawide layout.
  std::pair<std::int32_t, std::int32_t> rowsColumns;
};

/// Every layout, in its order.
std::span<const FixedSetup> fixed_setups();
std::pair<std::int32_t, std::int32_t> rows_columns(DisplayFixedSetupType type);
/// How many displays the layout needs.
int display_count(DisplayFixedSetupType type);
/// The layout's label: "UltraWide 21:9", "Single", or rows + "x" + columns.
QString display_name(DisplayFixedSetupType type);
/// The ultrawide layout's one display is always this size.
inline constexpr std::pair<std::uint32_t, std::uint32_t> kUltrawideSize{2560, 1080};

struct VirtualDisplayResolution {
  std::uint32_t width;
  std::uint32_t height;
  std::string_view label;
  std::string_view aspectRatio;
  std::vector<std::uint32_t> refreshRates;  // ascending

  /// width + "x" + height + "-" + label + "-" + aspectRatio; the last choice is kept by it.
  QString compositeKey() const;
  /// The offered sizes, in their order.
  static const std::vector<VirtualDisplayResolution>& options();
};

/// The request that copies a monitor: its size, 110, false, its refresh rate cut to a whole
/// number for a display (60 for anything else, and for a rate that is not a number of at least
/// 1 Hz), and `name`.
VirtualDisplayConfig to_virtual_display_config(const common_kox::data::RenderingWindow& monitor,
                                               std::string name);
/// Whether the driver can be asked for this size: each side 1 to 16384 pixels.
bool is_requestable_size(std::uint32_t width, std::uint32_t height);
/// width, height, 110, false, 60, name.
VirtualDisplayConfig make_virtual_display_config(std::uint32_t width, std::uint32_t height,
                                                 std::string name);

}  // namespace app::services::native
