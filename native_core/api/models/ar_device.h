#pragma once
// A head-tracking device as the UI lists it: USB glasses, or one of the pseudo devices.

#include <cstdint>
#include <string>
#include <tuple>

#include "shared/ar_driver_utils/ar_device_type.h"

namespace native_core::api::models {

/// One device: `id` is the key the hot-plug watch knows it by, `brand` the name of its kind.
struct ArDevice {
  std::string id;
  std::string name;
  std::string brand;
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  ar_driver_utils::ArDeviceType device_type;

  static constexpr auto wire_layout() {
    using S = ArDevice;
    return std::tuple(&S::id, &S::name, &S::brand, &S::vendor_id, &S::product_id, &S::device_type);
  }
  bool operator==(const ArDevice&) const = default;
};

/// Empty texts, ids 0 and the Virtual kind.
inline ArDevice ar_device_default() { return {}; }

}  // namespace native_core::api::models
