#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/ar_driver_utils/usb_ids.h"

namespace {

using namespace ar_driver_utils;
namespace kind = ar_driver_utils::ar_device;

TEST(ArDeviceTypeFromUsbIds, rules_in_their_order) {
  struct Case {
    std::uint16_t vendor_id;
    std::uint16_t product_id;
    std::optional<ArDeviceType> expected;
  };
  const Case cases[] = {
      // XREAL and XREAL One product ids count whatever the vendor.
      {0x3318, 0x0432, kind::Xreal{}},
      {0x1234, 0x0432, kind::Xreal{}},
      {0x04D2, 0x0423, kind::Xreal{}},  // before the Rokid vendor rule
      {0x3318, 0x0428, kind::Xreal{}},
      {0x3318, 0x043F, kind::Xreal{}},
      {0x3318, 0x0442, kind::Xreal{}},
      {0x3318, 0x0429, std::nullopt},
      {0x3318, 0x0433, std::nullopt},
      {0x3318, 0x0435, kind::XrealOne{}},
      {0x3318, 0x043A, kind::XrealOne{}},
      {0x3318, 0x043B, std::nullopt},
      {0x0000, 0x1D9D, kind::XrealOne{}},
      {0x3318, 0x1E74, kind::XrealOne{}},
      {0x3318, 0x0444, kind::XrealOne{}},
      {0x0486, 0x573C, kind::Nreal{}},
      {0x04D2, 0x573C, kind::Rokid{}},
      {0x04D2, 0x0680, kind::Rokid{}},
      {0x05A9, 0x0680, kind::Nreal{}},
      {0x0486, 0x0680, std::nullopt},
      {0x35CA, 0x1101, kind::Viture{}},
      {0x35CA, 0x1221, kind::Viture{}},
      {0x35CA, 0x1012, std::nullopt},
      {0x1234, 0x1101, std::nullopt},  // a VITURE product id needs the VITURE vendor
      {0x04D2, 0xAF50, kind::Rokid{}},
      {0x1BBB, 0xAF50, kind::RayNeo{}},
      {0x3941, 0xAF50, kind::RayNeo{}},
      {0x0483, 0xAF50, std::nullopt},
      {0x04D2, 0x1234, kind::Rokid{}},
      {0x0483, 0x5750, kind::InAir{}},
      {0x0483, 0x8001, kind::InAir{}},
      {0x0483, 0x8005, kind::InAir{}},
      {0x0483, 0x8006, std::nullopt},
      {0x0484, 0x8001, std::nullopt},
      {0x0000, 0x0000, std::nullopt},
  };
  for (const auto& c : cases) {
    // The product id comes first.
    EXPECT_EQ(ar_device_type_from_usb_ids(c.product_id, c.vendor_id), c.expected)
        << std::hex << c.vendor_id << ":" << c.product_id;
  }
}

TEST(UsbModels, product_ids_give_models_with_their_display_names) {
  const std::pair<std::uint16_t, std::string_view> xreal[] = {
      {0x0423, "XREAL Air"},         {0x0424, "XREAL Air"},          {0x0427, "XREAL Air 2"},
      {0x0428, "XREAL Air 2"},       {0x0431, "XREAL Air 2 Pro"},    {0x0432, "XREAL Air 2 Pro"},
      {0x0425, "XREAL Air 2 Ultra"}, {0x0426, "XREAL Air 2 Ultra"},  {0x043F, "XREAL Xbx A01"},
      {0x0440, "XREAL Xbx A01"},     {0x0441, "XREAL Xbx A01 Plus"}, {0x0442, "XREAL Xbx A01 Plus"},
  };
  for (const auto& [id, name] : xreal) {
    EXPECT_EQ(display_name(*xreal_model_from_product_id(id)), name) << std::hex << id;
  }
  const std::pair<std::uint16_t, std::string_view> one[] = {
      {0x0437, "Xreal One"},     {0x0438, "Xreal One"},           {0x043D, "Xreal OneS"},
      {0x043E, "Xreal OneS"},    {0x0435, "Xreal OnePro"},        {0x0436, "Xreal OnePro"},
      {0x0443, "Xreal OnePro+"}, {0x0444, "Xreal OnePro+"},       {0x1D9C, "Xreal R1"},
      {0x1D9D, "Xreal R1"},      {0x1E74, "Xreal R1 Edition 20"}, {0x0439, "Xreal Aura"},
      {0x043A, "Xreal Aura"},
  };
  for (const auto& [id, name] : one) {
    EXPECT_EQ(display_name(*xreal_one_model_from_product_id(id)), name) << std::hex << id;
  }
  const std::pair<std::uint16_t, std::string_view> viture[] = {
      {0x1011, "Viture One"},           {0x1013, "Viture One"},
      {0x1017, "Viture One"},           {0x1015, "Viture One Lite"},
      {0x101B, "Viture One Lite"},      {0x1019, "Viture Pro"},
      {0x101D, "Viture Pro"},           {0x1301, "Viture Pro 2"},
      {0x1131, "Viture Luma"},          {0x1121, "Viture Luma Pro"},
      {0x1141, "Viture Luma Pro"},      {0x1151, "Viture Luma Cyber"},
      {0x1101, "Viture Luma Ultra"},    {0x1104, "Viture Luma Ultra"},
      {0x1201, "Viture Beast"},         {0x1211, "Viture Beast"},
      {0x1221, "Viture Beast Phantom"},
  };
  for (const auto& [id, name] : viture) {
    EXPECT_EQ(display_name(*viture_model_from_product_id(id)), name) << std::hex << id;
    EXPECT_TRUE(is_supported_viture_product(0x35CA, id));
    EXPECT_FALSE(is_supported_viture_product(0x3318, id));
  }
  EXPECT_EQ(display_name(InairModel::InairPro), "INAIR Pro");
  EXPECT_EQ(display_name(InairModel::Inair2Pro), "INAIR 2 Pro");
}

TEST(UsbModels, unknown_product_ids_give_their_error_texts) {
  EXPECT_EQ(xreal_model_from_product_id(0x0433).error().text, "unsupported XREAL product");
  EXPECT_EQ(xreal_model_from_product_id(0x0435).error().text, "unsupported XREAL product");
  EXPECT_EQ(xreal_one_model_from_product_id(0x043B).error().text, "unsupported XREAL ONE product");
  EXPECT_EQ(xreal_one_model_from_product_id(0x0423).error().text, "unsupported XREAL ONE product");
  EXPECT_EQ(viture_model_from_product_id(0x1012).error().text, "Unknown Viture product");
  EXPECT_FALSE(is_supported_viture_product(0x35CA, 0x1012));
}

TEST(UsbModels, inair_mcu_variants) {
  EXPECT_EQ(mcu_variant_from_usb_ids(0x0483, 0x5750), InairModel::InairPro);
  for (std::uint16_t pid = 0x8001; pid <= 0x8005; ++pid) {
    EXPECT_EQ(mcu_variant_from_usb_ids(0x0483, pid), InairModel::Inair2Pro);
  }
  EXPECT_EQ(mcu_variant_from_usb_ids(0x0483, 0x8000), std::nullopt);
  EXPECT_EQ(mcu_variant_from_usb_ids(0x0483, 0x8006), std::nullopt);
  EXPECT_EQ(mcu_variant_from_usb_ids(0x5750, 0x0483), std::nullopt);  // vendor id first
}

TEST(DetectableDeviceTypes, in_their_detection_order) {
  const std::vector<ArDeviceType> expected = {kind::Xreal{}, kind::XrealOne{}, kind::Viture{},
                                              kind::Rokid{}, kind::RayNeo{},   kind::InAir{},
                                              kind::Nreal{}, kind::OpenXR{}};
  EXPECT_EQ(detectable_device_types(), expected);
}

}  // namespace
