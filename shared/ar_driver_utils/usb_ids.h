#pragma once
// Recognising glasses on the USB bus: the kind of a device by its vendor and product id, the
// model of XREAL, XREAL One, VITURE and INAIR glasses, and the order of automatic detection.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "shared/ar_driver_utils/ar_device_type.h"

namespace ar_driver_utils {

/// XREAL Air family models.
enum class XrealModel { Air, Air2, Air2Pro, Air2Ultra, XbxA01, XbxA01Plus };
/// XREAL One family models.
enum class XrealOneModel { One, OneS, OnePro, OneProPlus, R1, R1Edition20, Aura };
/// VITURE models.
enum class VitureModel {
  One,
  OneLite,
  Pro,
  Pro2,
  Luma,
  LumaPro,
  LumaCyber,
  LumaUltra,
  Beast,
  BeastPhantom,
};
/// INAIR generations, told apart by their MCU's USB ids.
enum class InairModel { InairPro, Inair2Pro };

/// The text the glasses drivers report for a model ("XREAL Air 2", "Viture Luma Pro").
std::string_view display_name(XrealModel model);
std::string_view display_name(XrealOneModel model);
std::string_view display_name(VitureModel model);
std::string_view display_name(InairModel model);

/// The model of a product id; else "unsupported XREAL product".
platform::Result<XrealModel> xreal_model_from_product_id(std::uint16_t product_id);
/// The model of a product id; else "unsupported XREAL ONE product".
platform::Result<XrealOneModel> xreal_one_model_from_product_id(std::uint16_t product_id);
/// The model of a product id; else "Unknown Viture product".
platform::Result<VitureModel> viture_model_from_product_id(std::uint16_t product_id);

/// The kind of a USB device, or none when it is no supported glasses. Note the order: product
/// id first. XREAL product ids are taken whatever the vendor id.
std::optional<ArDeviceType> ar_device_type_from_usb_ids(std::uint16_t product_id,
                                                        std::uint16_t vendor_id);
/// True for the VITURE vendor (0x35CA) with a known VITURE product id. Vendor id first.
bool is_supported_viture_product(std::uint16_t vendor_id, std::uint16_t product_id);
/// The INAIR generation of an MCU (vendor 0x0483), or none. Vendor id first.
std::optional<InairModel> mcu_variant_from_usb_ids(std::uint16_t vendor_id,
                                                   std::uint16_t product_id);

/// A USB id of supported glasses: the vendor, and the product where that vendor also makes
/// other devices (none: every product of the vendor is glasses).
struct GlassesUsbId {
  std::uint16_t vendor_id = 0;
  std::optional<std::uint16_t> product_id;
  bool operator==(const GlassesUsbId&) const = default;
};

/// Every id under which supported glasses appear, for granting the user access to them.
std::vector<GlassesUsbId> glasses_usb_ids();

/// The kinds automatic detection tries, in order; the drivers take the first that opens.
std::vector<ArDeviceType> detectable_device_types();

}  // namespace ar_driver_utils
