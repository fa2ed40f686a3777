// The JSON texts the bridge hands the UI for the renderer's command line and its settings:
// exact texts, the refusal of texts that would not read back, and the reader's failures.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "native_core/api/models/imu_filter_type.h"
#include "native_core/api/models/shared_records.h"
#include "native_core/api/orvel_xr.h"
#include "shared/test_support/scoped_env.h"

namespace native_core::api {
namespace {

namespace adu = ar_driver_utils;
namespace data = common_kox::data;

std::string failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(GlassesJson, command_line_texts_are_compact_json_in_declaration_order) {
  using namespace adu;
  const std::pair<std::string, std::string> cases[] = {
      {orvel_xr::ar_device_type_to_json_string(ArDeviceType(ar_device::Xreal{})), R"("Xreal")"},
      {orvel_xr::ar_device_type_to_json_string(ArDeviceType(ar_device::VitureBle{})),
       R"("VitureBle")"},
      {orvel_xr::ar_device_type_to_json_string(ArDeviceType(ar_device::Remote{"a\"b\n:4242"})),
       R"({"Remote":"a\"b\n:4242"})"},
      {orvel_xr::glasses_config_to_json_string(GlassesConfig{}),
       R"({"viture":null,"viture_ble":null,"enable_camera_callback":false})"},
      {orvel_xr::glasses_config_to_json_string(
           GlassesConfig{VitureConfig{true, false, std::nullopt, true, std::pair(1.5f, 20)},
                         VitureBleConfig{"VITURE", 3000}, true}),
       R"({"viture":{"enable_6dof":true,"use_raw_imu_mode":false,"sdk_path":null,)"
       R"("enable_stat":true,"camera_manual_exposure":[1.5,20]},)"
       R"("viture_ble":{"ble_target_name":"VITURE","connection_timeout":3000},)"
       R"("enable_camera_callback":true})"},
      {models::imu_filter_type_to_json_string(ImuFilterType(imu_filter::Plain{})), R"("Plain")"},
      {models::imu_filter_type_to_json_string(ImuFilterType(imu_filter::Madgwick{0.025})),
       R"({"Madgwick":{"beta":0.025}})"},
      {models::imu_filter_type_to_json_string(ImuFilterType(imu_filter::Mahony{1.0, 0.0})),
       R"({"Mahony":{"kp":1.0,"ki":0.0}})"},
      {models::imu_filter_type_to_json_string(
           ImuFilterType(imu_filter::FusionAhrs{0.5f, 2000, 10, 20})),
       R"({"FusionAhrs":{"gain":0.5,"gyroscope_range":2000.0,"acceleration_rejection":10.0,)"
       R"("magnetic_rejection":20.0}})"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
  EXPECT_EQ(orvel_xr::ar_device_type_to_json_string(ArDeviceType(ar_device::Xreal{})).size(), 7u);
}

TEST(GlassesJson, a_text_that_would_not_read_back_is_refused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  adu::GlassesConfig config;
  config.viture = adu::VitureConfig{false, false, std::nullopt, false, std::pair(nan, 1)};
  EXPECT_EQ(failure_of([&] {
              orvel_xr::glasses_config_to_json_string(config);
            }).rfind("Failed to serialize GlassesConfig", 0),
            0u);
  EXPECT_EQ(failure_of([] {
              models::imu_filter_type_to_json_string(
                  adu::ImuFilterType(adu::imu_filter::Madgwick{std::nan("")}));
            }).rfind("called `Result::unwrap()` on an `Err` value: ", 0),
            0u);
  data::RenderingWindow window;
  window.scale_factor = std::numeric_limits<double>::infinity();
  EXPECT_EQ(failure_of([&] {
              models::rendering_window_encode_to_json(window);
            }).rfind("Failed to serialize RenderingWindow", 0),
            0u);
}

TEST(GlassesJson, stored_imu_filter_texts_read_back_or_fail_with_the_readers_text) {
  using namespace adu;
  EXPECT_TRUE(models::imu_filter_type_from_json_string(R"("Plain")").is<imu_filter::Plain>());
  EXPECT_TRUE(
      models::imu_filter_type_from_json_string(R"({"Plain":null})").is<imu_filter::Plain>());
  EXPECT_EQ(models::imu_filter_type_from_json_string(R"({"Mahony":{"ki":2,"kp":1}})"),
            ImuFilterType(imu_filter::Mahony{1, 2}));
  const std::pair<const char*, const char*> bad[] = {
      {R"("Madgwick")",
       "called `Result::unwrap()` on an `Err` value: invalid type: unit variant, expected struct "
       "variant at line 1 column 10"},
      {R"({"Madgwick":{}})",
       "called `Result::unwrap()` on an `Err` value: missing field `beta` at line 1 column 14"},
  };
  for (const auto& [text, why] : bad) {
    EXPECT_EQ(failure_of([&] { models::imu_filter_type_from_json_string(text); }), why) << text;
  }
}

TEST(StoredFiles, stored_file_paths_stay_in_the_storage_folder) {
  {
    test_support::ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(models::base_storage_directory(), "/cfg/orvel_xr/storage");
    EXPECT_EQ(models::stored_file_path("app_settings"), "/cfg/orvel_xr/storage/app_settings.json");
    EXPECT_EQ(models::stored_file_path(".."), "/cfg/orvel_xr/storage/...json");
    EXPECT_NE(failure_of([] { models::stored_file_path("../../etc/x"); }), "");
    EXPECT_NE(failure_of([] { models::stored_file_path(std::string("a\0b", 3)); }), "");
  }
  test_support::ScopedEnv config("XDG_CONFIG_HOME", "/cfg\xff");
  EXPECT_EQ(failure_of([] { models::stored_file_path("x"); }),
            "the stored file path is not valid Unicode");
}

TEST(ImmersiveAssets, asset_texts_fail_with_the_readers_message) {
  EXPECT_EQ(models::immersive_asset_to_json({"sky", "/a"}).value(),
            R"({"name":"sky","path":"/a"})");
  auto missing = models::immersive_asset_from_json(R"({"name":"sky"})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text, "missing field `path` at line 1 column 14");
  EXPECT_EQ(models::immersive_asset_from_json(R"(["a","b"] )").value(),
            (data::ImmersiveAsset{"a", "b"}));
}

}  // namespace
}  // namespace native_core::api
