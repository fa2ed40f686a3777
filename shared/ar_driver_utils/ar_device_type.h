#pragma once
// The source of head tracking for one run of the AR space: a family of glasses, an OpenXR
// runtime, a virtual device without glasses, or a remote pose source.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/common_kox/json/schema.h"

namespace ar_driver_utils {

namespace ar_device {
ORVELXR_JSON_UNIT_VARIANT(Virtual)
ORVELXR_JSON_UNIT_VARIANT(Xreal)
ORVELXR_JSON_UNIT_VARIANT(XrealOne)
ORVELXR_JSON_UNIT_VARIANT(Rokid)
ORVELXR_JSON_UNIT_VARIANT(Nreal)
ORVELXR_JSON_UNIT_VARIANT(RayNeo)
ORVELXR_JSON_UNIT_VARIANT(InAir)
ORVELXR_JSON_UNIT_VARIANT(Viture)
ORVELXR_JSON_UNIT_VARIANT(VitureBle)
ORVELXR_JSON_UNIT_VARIANT(OpenXR)

/// A remote pose source at `address` ("host:port").
struct Remote {
  std::string address;
  static auto json_variant() { return common_kox::json::newtype("Remote", &Remote::address); }
  bool operator==(const Remote&) const = default;
};
}  // namespace ar_device

/// The kind of glasses (or other head-tracking source); variants in their declaration order.
struct ArDeviceType
    : common_kox::json::VariantEnum<ar_device::Virtual, ar_device::Xreal, ar_device::XrealOne,
                                    ar_device::Rokid, ar_device::Nreal, ar_device::RayNeo,
                                    ar_device::InAir, ar_device::Viture, ar_device::VitureBle,
                                    ar_device::OpenXR, ar_device::Remote> {
  using VariantEnum::VariantEnum;
  static constexpr std::string_view json_name = "ArDeviceType";
};

/// The kind a text names: its JSON form, else one of the bare lower-case names ("xreal",
/// "viture_ble", "remote" ...) compared after lower-casing; none for anything else.
std::optional<ArDeviceType> parse_ar_device_type(std::string_view text);

/// The bare names `parse_ar_device_type` knows, in lower case.
std::vector<std::string_view> ar_device_type_names();

}  // namespace ar_driver_utils
