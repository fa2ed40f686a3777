#pragma once
// The renderer's start record: the UI builds it, native_core turns it into one compact JSON line
// and the renderer reads that line from its `--json` option once at start.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "shared/ar_driver_utils/ar_device_type.h"
#include "shared/common_kox/data/immersive_asset.h"
#include "shared/common_kox/data/rendering_window.h"
#include "shared/common_kox/json/reader.h"
#include "shared/common_kox/json/schema.h"

namespace common_kox::data {

/// What the AR space starts with. The default (no `--json`) names nothing and lists nothing.
struct CliArgs {
  /// Monitor of the full-screen window; none for OpenXR, or to take the first monitor.
  std::optional<RenderingWindow> monitor;
  /// Glasses kind; a device on the renderer's command line takes precedence.
  std::optional<ar_driver_utils::ArDeviceType> ar_device;
  /// Rows, then columns, of a fixed grid of screens.
  std::optional<std::pair<std::int32_t, std::int32_t>> fixed_row_column;
  std::vector<RenderingWindow> initial_rendering_monitors;
  /// Name of a saved display setup to activate at start.
  std::optional<std::string> ar_space_display_setup;
  std::vector<ImmersiveAsset> immersive_assets;
  /// The glasses track head rotation themselves: no bridge thread.
  bool use_native_3dof = false;

  static auto json_schema() {
    using S = CliArgs;
    return json::record("CliArgs", json::field("monitor", &S::monitor),
                        json::field("ar_device", &S::ar_device),
                        json::field("fixed_row_column", &S::fixed_row_column),
                        json::field("initial_rendering_monitors", &S::initial_rendering_monitors),
                        json::field("ar_space_display_setup", &S::ar_space_display_setup),
                        json::field("immersive_assets", &S::immersive_assets),
                        json::field("use_native_3dof", &S::use_native_3dof, false));
  }
  bool operator==(const CliArgs&) const = default;

  /// Compact JSON of the record; none when the text would not read back as this record (a
  /// non-finite float, a text that is not UTF-8), so that the renderer is never started with it.
  std::optional<std::string> stringify() const;
  /// The record in the `--json` text; the error is the reader's, with line and column.
  static tl::expected<CliArgs, json::Error> from_json(std::string_view text);
};

}  // namespace common_kox::data
