#pragma once
// Vendor options for the glasses drivers, handed from the UI to the renderer as JSON text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

#include "shared/common_kox/json/reader.h"
#include "shared/common_kox/json/schema.h"

namespace ar_driver_utils {

/// Options of the VITURE drivers; the values go to the glasses maker's SDK as they are.
struct VitureConfig {
  bool enable_6dof = false;
  bool use_raw_imu_mode = false;
  /// Folder of the glasses maker's SDK library.
  std::optional<std::string> sdk_path;
  bool enable_stat = false;
  /// Manual camera exposure for the SDK's manual-exposure call; none leaves the SDK's own.
  std::optional<std::pair<float, std::int32_t>> camera_manual_exposure;

  static auto json_schema() {
    namespace json = common_kox::json;
    using S = VitureConfig;
    return json::record("VitureConfig", json::field("enable_6dof", &S::enable_6dof),
                        json::field("use_raw_imu_mode", &S::use_raw_imu_mode),
                        json::field("sdk_path", &S::sdk_path),
                        json::field("enable_stat", &S::enable_stat),
                        json::field("camera_manual_exposure", &S::camera_manual_exposure));
  }
  bool operator==(const VitureConfig&) const = default;
};

/// Options of the VITURE Bluetooth LE adapter (carried, not used: the drivers refuse that kind).
struct VitureBleConfig {
  std::optional<std::string> ble_target_name;
  std::optional<std::uint64_t> connection_timeout;

  static auto json_schema() {
    namespace json = common_kox::json;
    using S = VitureBleConfig;
    return json::record("VitureBleConfig", json::field("ble_target_name", &S::ble_target_name),
                        json::field("connection_timeout", &S::connection_timeout));
  }
  bool operator==(const VitureBleConfig&) const = default;
};

/// What the renderer hands to the glasses drivers at start ("glasses-config" option).
struct GlassesConfig {
  std::optional<VitureConfig> viture;
  std::optional<VitureBleConfig> viture_ble;
  /// The VITURE SDK driver passes on the glasses' camera frames.
  bool enable_camera_callback = false;

  static auto json_schema() {
    namespace json = common_kox::json;
    using S = GlassesConfig;
    return json::record("GlassesConfig", json::field("viture", &S::viture),
                        json::field("viture_ble", &S::viture_ble),
                        json::field("enable_camera_callback", &S::enable_camera_callback));
  }
  bool operator==(const GlassesConfig&) const = default;

  /// Compact JSON; an error when the text would not read back (a non-finite exposure, a text
  /// that is not UTF-8), so that the renderer is never started with a configuration it drops.
  tl::expected<std::string, common_kox::json::Error> to_json() const;
  /// The configuration in `text`; the error names the line and column.
  static tl::expected<GlassesConfig, common_kox::json::Error> from_json(std::string_view text);
};

}  // namespace ar_driver_utils
