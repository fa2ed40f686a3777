#include "glasses/glasses_drivers/glasses_opening.h"

#include <type_traits>

#include "glasses/glasses_drivers/driver_openings.h"
#include "glasses/glasses_drivers/log.h"
#include "glasses/glasses_drivers/model_catalogue.h"
#include "glasses/glasses_drivers/opentrack_source.h"
#include "glasses/glasses_drivers/rayneo/rayneo.h"
#include "glasses/glasses_drivers/rokid/rokid.h"
#include "shared/ar_driver_utils/usb_ids.h"
#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers {
namespace {

using ar_driver_utils::ArDeviceType;
using ar_driver_utils::GlassesConfig;
namespace kind = ar_driver_utils::ar_device;

template <class D>
OpenedGlasses as_device(DriverResult<std::unique_ptr<D>> opened) {
  if (!opened) return tl::unexpected(std::move(opened.error()));
  return GlassesDevicePtr(std::move(*opened));
}

OpenedGlasses fail(DriverError error) { return tl::unexpected(std::move(error)); }

OpenedGlasses open_kind(const ArDeviceType& device_type, const std::optional<GlassesConfig>& config,
                        const OpeningTargets& targets) {
  return std::visit(
      [&](const auto& k) -> OpenedGlasses {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::Virtual> || std::is_same_v<K, kind::OpenXR>) {
          return fail(driver_error::NotFound{});
        } else if constexpr (std::is_same_v<K, kind::VitureBle>) {
          return fail(driver_error::Other{
              "Bluetooth feature not enabled or not supported on this platform"});
        } else if constexpr (std::is_same_v<K, kind::Xreal>) {
          return open_xreal_air();
        } else if constexpr (std::is_same_v<K, kind::XrealOne>) {
          return as_device(xreal_one::open_xreal_one(targets.xreal_one));
        } else if constexpr (std::is_same_v<K, kind::Rokid>) {
          return as_device(rokid::open_rokid());
        } else if constexpr (std::is_same_v<K, kind::Nreal>) {
          return open_nreal_light();
        } else if constexpr (std::is_same_v<K, kind::RayNeo>) {
          return as_device(rayneo::open_rayneo());
        } else if constexpr (std::is_same_v<K, kind::InAir>) {
          return open_inair();
        } else if constexpr (std::is_same_v<K, kind::Viture>) {
          return open_viture(config);
        } else {
          static_assert(std::is_same_v<K, kind::Remote>);
          return as_device(bind_opentrack_source(k.address));
        }
      },
      static_cast<const ArDeviceType::variant&>(device_type));
}

OpenedGlasses probe(const std::optional<GlassesConfig>& config, const OpeningTargets& targets) {
  for (const auto& candidate : ar_driver_utils::detectable_device_types()) {
    auto opened = open_kind(candidate, config, targets);
    if (opened) return opened;
    opening_log()->debug("load_glasses: {} not available: {}", printed_name(candidate),
                         opened.error().display());
  }
  return fail(driver_error::NotFound{});
}

}  // namespace

HidFuture<OpenedGlasses> open_glasses_by_type(ArDeviceType device_type,
                                              std::optional<GlassesConfig> config,
                                              OpeningTargets targets) {
  return deferred(
      [device_type = std::move(device_type), config = std::move(config),
       targets = std::move(targets)] { return open_kind(device_type, config, targets); });
}

HidFuture<OpenedGlasses> open_any_glasses(std::optional<GlassesConfig> config,
                                          OpeningTargets targets) {
  return deferred([config = std::move(config), targets = std::move(targets)] {
    return probe(config, targets);
  });
}

HidFuture<OpenedGlasses> open_glasses(std::optional<ArDeviceType> device_type,
                                      std::optional<GlassesConfig> config, OpeningTargets targets) {
  if (device_type) {
    return open_glasses_by_type(std::move(*device_type), std::move(config), std::move(targets));
  }
  return open_any_glasses(std::move(config), std::move(targets));
}

HidFuture<std::vector<ConnectedGlasses>> list_connected_glasses() {
  return deferred([] {
    auto listed = hid_manager::list_hid_glasses().wait();
    return listed ? std::move(*listed) : std::vector<ConnectedGlasses>{};
  });
}

}  // namespace glasses_drivers
