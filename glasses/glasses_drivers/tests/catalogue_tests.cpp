#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/hidapi_wrapper/fake.h"
#include "glasses/glasses_drivers/model_catalogue.h"

namespace {

using namespace glasses_drivers;
using ar_driver_utils::GlassSettingKind;
using hidapi_wrapper::DeviceInfo;
using hidapi_wrapper::fake::device_info;
namespace kind = ar_driver_utils::ar_device;

// ---- catalogue ----

TEST(ModelCatalogue, rayneo_models_names_and_pitch) {
  const std::array<std::string_view, 15> names = {
      "RayNeo",           "RayNeo Air 1s", "RayNeo Air Plus",  "RayNeo Aries 1.8",
      "RayNeo Aries LX",  "RayNeo Air 2",  "RayNeo Air 2s",    "RayNeo Air 3s Pro",
      "RayNeo Air 3s",    "RayNeo Air 3",  "RayNeo Air 3 Pro", "RayNeo Air 4",
      "RayNeo Air 4 Pro", "RayNeo GT",     "RayNeo GT MAX"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto model = static_cast<RayneoModel>(i);
    EXPECT_EQ(model_name(model), names[i]);
    EXPECT_EQ(pitch_adjustment(model), i == 14 ? 50.0f : 15.0f) << names[i];
  }
  EXPECT_EQ(variant_name(RayneoModel::RayneoAir3sPro), "RayneoAir3sPro");
}

TEST(ModelCatalogue, rayneo_model_codes_share_models_and_leave_gaps) {
  // The ends of the range, the codes two models share, and codes between and beyond them.
  const std::pair<std::uint8_t, std::optional<RayneoModel>> cases[] = {
      {0x21, RayneoModel::RayneoAir1s},
      {0x41, RayneoModel::RayneoGTMAX},
      {0x22, RayneoModel::RayneoAirPlus},
      {0x23, RayneoModel::RayneoAirPlus},
      {0x34, RayneoModel::RayneoAir3sPro},
      {0x38, RayneoModel::RayneoAir3sPro},
      {0x25, std::nullopt},
      {0x00, std::nullopt},
      {0x20, std::nullopt},
      {0x42, std::nullopt},
  };
  for (const auto& [code, model] : cases) {
    EXPECT_EQ(rayneo_model_from_code(code), model) << std::hex << int(code);
  }
}

TEST(ModelCatalogue, viture_names_and_pitch_including_no_model) {
  EXPECT_EQ(model_name(std::optional<VitureModel>()), "Viture");
  EXPECT_EQ(pitch_adjustment(std::optional<VitureModel>()), std::nullopt);
  const std::pair<VitureModel, float> pitch[] = {
      {VitureModel::One, 6.0f},        {VitureModel::OneLite, 6.0f},
      {VitureModel::Pro, 3.0f},        {VitureModel::Pro2, 3.0f},
      {VitureModel::Luma, -8.5f},      {VitureModel::LumaPro, -8.5f},
      {VitureModel::LumaCyber, -8.5f}, {VitureModel::LumaUltra, 0.0f},
      {VitureModel::Beast, -8.5f},     {VitureModel::BeastPhantom, -8.5f},
  };
  for (const auto& [model, degrees] : pitch) {
    EXPECT_EQ(pitch_adjustment(std::optional(model)), degrees) << model_name(std::optional(model));
  }
  EXPECT_EQ(model_name(std::optional(VitureModel::BeastPhantom)), "Viture Beast Phantom");
}

TEST(ModelCatalogue, xreal_one_limits_and_pitch) {
  const std::pair<GlassSettingKind, std::optional<std::int32_t>> limits[] = {
      {GlassSettingKind::Brightness, 10},
      {GlassSettingKind::ElectrochromicFilm, 2},
      {GlassSettingKind::Volume, std::nullopt},
      {GlassSettingKind::DisplayMode, std::nullopt},
      {GlassSettingKind::NativeDofMode, std::nullopt},
      {GlassSettingKind::NativeDisplayMode, std::nullopt},
      {GlassSettingKind::NativeDisplaySize, std::nullopt},
      {GlassSettingKind::NativeDisplayDistance, std::nullopt},
  };
  for (const auto& [k, limit] : limits) EXPECT_EQ(xreal_one_setting_max(k), limit);
  EXPECT_EQ(pitch_adjustment(XrealOneModel::OnePro), -35.0f);
  EXPECT_EQ(pitch_adjustment(XrealOneModel::One), std::nullopt);
  EXPECT_EQ(model_name(XrealOneModel::OneProPlus), "Xreal OnePro+");
}

TEST(ModelCatalogue, other_names) {
  EXPECT_EQ(model_name(RokidModel::Air), "Rokid Air");
  EXPECT_EQ(model_name(RokidModel::Max), "Rokid Max");
  EXPECT_EQ(model_name(RokidModel::Unknown), "Rokid");
  EXPECT_EQ(model_name(InairModel::Inair2Pro), "INAIR 2 Pro");
  EXPECT_EQ(model_name(XrealModel::XbxA01Plus), "XREAL Xbx A01 Plus");
  EXPECT_EQ(variant_name(XrealModel::Air2Ultra), "Air2Ultra");
  EXPECT_EQ(variant_name(InairModel::InairPro), "InairPro");
  EXPECT_EQ(variant_name(XrealAirEndpoint::Mcu), "Mcu");
}

TEST(ModelCatalogue, printed_kind_names) {
  EXPECT_EQ(printed_name(kind::XrealOne{}), "XrealOne");
  EXPECT_EQ(printed_name(kind::OpenXR{}), "OpenXR");
  EXPECT_EQ(printed_name(kind::Remote{"0.0.0.0:4242"}), "Remote(\"0.0.0.0:4242\")");
  EXPECT_EQ(printed_name(kind::Remote{""}), "Remote(\"\")");
}

// ---- support routines ----

TEST(DriverSupport, rayneo_candidates_by_vendor_and_product) {
  std::vector<DeviceInfo> records = {
      device_info(0x1BBB, 0x1234, 0, "/a"), device_info(0x3941, 0xAF50, 2, "/b"),
      device_info(0x04D2, 0xAF50, 0, "/c"), device_info(0x1BBB, 0xAF50, 3, "/d")};
  const auto candidates = rayneo_candidates(records);
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].info.path, "/b");
  EXPECT_EQ(candidates[0].model, RayneoModel::RayneoGT);
  EXPECT_EQ(candidates[1].info.path, "/d");
  EXPECT_EQ(candidates[1].model, RayneoModel::Rayneo);
  EXPECT_EQ(debug_text(candidates[1]),
            "RayneoCandidate { info: DeviceInfo { vendor_id: 0x1BBB, product_id: 0xAF50, path: "
            "\"/d\" }, model: Rayneo }");
}

TEST(DriverSupport, first_rokid_record) {
  EXPECT_FALSE(first_rokid_record({device_info(0x3318, 0x0424, 0, "/a")}));
  auto found = first_rokid_record({device_info(0x3318, 0x0424, 0, "/a"),
                                   device_info(0x04D2, 0x0680, 1, "/b"),
                                   device_info(0x04D2, 0x0680, 2, "/c")});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, "/b");
}

std::vector<std::uint8_t> rayneo_report(std::uint8_t type, std::uint8_t kind_byte) {
  std::vector<std::uint8_t> r(64, 0);
  r[0] = 0x99;
  r[1] = type;
  r[8] = kind_byte;
  return r;
}

TEST(DriverSupport, rayneo_information_report) {
  for (std::uint8_t notification : {0x01, 0x02, 0x09, 0x41, 0x42, 0x49, 0x51, 0x52, 0x59}) {
    EXPECT_FALSE(decode_rayneo_info(rayneo_report(0xC8, notification))) << int(notification);
  }
  auto bytes = rayneo_report(0xC8, 0x20);
  bytes[21] = 0x38;
  bytes[43] = 1;
  for (int i = 0; i < 12; ++i) bytes[9 + i] = static_cast<std::uint8_t>('A' + i);
  const auto report = decode_rayneo_info(bytes);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->model_code(), 0x38);
  EXPECT_TRUE(report->side_by_side());
  EXPECT_EQ(report->serial_bytes()[0], 'A');
  EXPECT_EQ(report->serial_bytes()[11], 'L');
  EXPECT_EQ(report->byte_at(4), 0);
  EXPECT_EQ(report->byte_at(3), std::nullopt);  // before the kept bytes
  EXPECT_EQ(report->byte_at(64), std::nullopt);

  bytes.pop_back();  // 63 bytes
  EXPECT_FALSE(decode_rayneo_info(bytes));
  // An IMU sample whose byte 21 happens to look like a model code is not device information.
  auto imu = rayneo_report(0x65, 0x20);
  imu[21] = 0x38;
  EXPECT_FALSE(decode_rayneo_info(imu));
}

TEST(DriverSupport, shutdown_flag) {
  reset_driver_shutdown_flag();
  EXPECT_FALSE(drivers_shutting_down());
  set_driver_shutdown_flag();
  EXPECT_TRUE(drivers_shutting_down());
  reset_driver_shutdown_flag();
  EXPECT_FALSE(drivers_shutting_down());
}

}  // namespace
