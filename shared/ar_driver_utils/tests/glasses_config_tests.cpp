#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "shared/ar_driver_utils/glasses_config.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "shared/common_kox/json/json.h"

namespace {

namespace json = common_kox::json;
using ar_driver_utils::GlassesConfig;
using ar_driver_utils::imu_filter_from_option;
using ar_driver_utils::ImuFilterType;
using ar_driver_utils::VitureBleConfig;
using ar_driver_utils::VitureConfig;
namespace filter = ar_driver_utils::imu_filter;

// The checked writer's one refusal text: non-finite floats and texts that are not UTF-8.
constexpr std::string_view kUnwritable =
    "a number that is not finite, a text that is not UTF-8 or an unnamed enum value cannot be "
    "written";

template <class T>
std::string read_error(std::string_view text) {
  auto r = json::from_json<T>(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().text;
}

// What the UI passes for a start with 6DoF on and a first statistics report pending.
GlassesConfig ui_config() {
  GlassesConfig c;
  c.viture = VitureConfig{true, false, "/opt/orvelxr/viture", true, std::nullopt};
  return c;
}

TEST(GlassesConfigJson, written_compactly_in_declaration_order) {
  EXPECT_EQ(*ui_config().to_json(),
            R"({"viture":{"enable_6dof":true,"use_raw_imu_mode":false,)"
            R"("sdk_path":"/opt/orvelxr/viture","enable_stat":true,)"
            R"("camera_manual_exposure":null},"viture_ble":null,"enable_camera_callback":false})");

  GlassesConfig full = ui_config();
  full.viture->camera_manual_exposure = std::pair{8.5f, -2};
  full.viture_ble = VitureBleConfig{"VITURE-BLE", 18446744073709551615u};
  full.enable_camera_callback = true;
  const std::string text = *full.to_json();
  EXPECT_EQ(text,
            R"({"viture":{"enable_6dof":true,"use_raw_imu_mode":false,)"
            R"("sdk_path":"/opt/orvelxr/viture","enable_stat":true,)"
            R"("camera_manual_exposure":[8.5,-2]},"viture_ble":{"ble_target_name":"VITURE-BLE",)"
            R"("connection_timeout":18446744073709551615},"enable_camera_callback":true})");
  EXPECT_EQ(GlassesConfig::from_json(text), full);
  EXPECT_EQ(json::to_json(std::optional<GlassesConfig>()), "null");
}

TEST(GlassesConfigJson, writing_refuses_what_would_not_read_back) {
  GlassesConfig c = ui_config();
  c.viture->camera_manual_exposure = std::pair{std::nanf(""), 2};
  EXPECT_EQ(c.to_json().error().text, kUnwritable);
  c = ui_config();
  c.viture->sdk_path = "/opt/\xff";
  EXPECT_EQ(c.to_json().error().text, kUnwritable);
}

TEST(GlassesConfigJson, reading_rules) {
  auto bare = GlassesConfig::from_json(R"({"enable_camera_callback": false})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(*bare, GlassesConfig{});

  auto partial = GlassesConfig::from_json(
      R"({"viture": {"enable_6dof": true, "use_raw_imu_mode": false, "enable_stat": false},)"
      R"( "enable_camera_callback": false, "future_option": [1, {"x": 2}]})");
  ASSERT_TRUE(partial.has_value()) << partial.error().text;
  EXPECT_EQ(partial->viture, (VitureConfig{true, false, std::nullopt, false, std::nullopt}));

  auto as_arrays =
      GlassesConfig::from_json(R"([[false, true, null, true, [8.5, 2]], [null, 30], true])");
  ASSERT_TRUE(as_arrays.has_value()) << as_arrays.error().text;
  EXPECT_EQ(as_arrays->viture->camera_manual_exposure, (std::pair{8.5f, 2}));
  EXPECT_EQ(as_arrays->viture_ble, (VitureBleConfig{std::nullopt, 30}));

  const std::pair<std::string_view, std::string_view> errors[] = {
      {"{}", "missing field `enable_camera_callback` at line 1 column 2"},
      {R"({"viture": {"enable_6dof": true, "enable_stat": false}, "enable_camera_callback": true})",
       "missing field `use_raw_imu_mode` at line 1 column 54"},
      {R"({"enable_camera_callback": true, "enable_camera_callback": true})",
       "duplicate field `enable_camera_callback` at line 1 column 58"},
      {R"({"enable_camera_callback": 0})",
       "invalid type: integer `0`, expected a boolean at line 1 column 28"},
      {"[null, null]",
       "invalid length 2, expected struct GlassesConfig with 3 elements at line 1 column 12"},
      {"[null, null, true, 1]", "trailing characters at line 1 column 20"},
      {R"({"viture": [true, true], "enable_camera_callback": true})",
       "invalid length 2, expected struct VitureConfig with 5 elements at line 1 column 23"},
      {R"({"viture_ble": [null], "enable_camera_callback": true})",
       "invalid length 1, expected struct VitureBleConfig with 2 elements at line 1 column 21"},
      {R"({"viture_ble": {"connection_timeout": -1}, "enable_camera_callback": true})",
       "invalid value: integer `-1`, expected u64 at line 1 column 40"},
      {"\"x\"", "invalid type: string \"x\", expected struct GlassesConfig at line 1 column 3"},
  };
  for (const auto& [text, error] : errors) EXPECT_EQ(read_error<GlassesConfig>(text), error);
}

TEST(GlassesConfigJson, exposure_is_a_float_and_a_signed_32_bit_integer) {
  const auto exposure = [](std::string_view pair) {
    return R"({"enable_6dof":true,"use_raw_imu_mode":false,"enable_stat":false,)"
           R"("camera_manual_exposure":)" +
           std::string(pair) + "}";
  };
  EXPECT_EQ(json::from_json<VitureConfig>(exposure("[8.5, 2]"))->camera_manual_exposure,
            (std::pair{8.5f, 2}));
  EXPECT_EQ(json::from_json<VitureConfig>(exposure("[8, -2147483648]"))->camera_manual_exposure,
            (std::pair{8.0f, -2147483647 - 1}));
  EXPECT_EQ(read_error<VitureConfig>(exposure("[8.5, 2.0]")),
            "invalid type: floating point `2.0`, expected i32 at line 1 column 99");
  EXPECT_EQ(read_error<VitureConfig>(exposure("[8.5]")),
            "invalid length 1, expected a tuple of size 2 at line 1 column 95");
  EXPECT_EQ(read_error<VitureConfig>(exposure("[8.5, 2147483648]")),
            "invalid value: integer `2147483648`, expected i32 at line 1 column 106");
}

TEST(ImuFilterTypeJson, writes_each_shape) {
  const std::pair<ImuFilterType, std::string_view> cases[] = {
      {filter::Plain{}, R"("Plain")"},
      {filter::Madgwick{0.025}, R"({"Madgwick":{"beta":0.025}})"},
      {filter::Mahony{0.5, 0.0}, R"({"Mahony":{"kp":0.5,"ki":0.0}})"},
      {filter::FusionAhrs{0.5f, 0.0f, 10.0f, 20.0f},
       R"({"FusionAhrs":{"gain":0.5,"gyroscope_range":0.0,"acceleration_rejection":10.0,)"
       R"("magnetic_rejection":20.0}})"},
      {filter::FusionAhrs{0.1f, 2000.0f, 1e-7f, 3.4e38f},
       R"({"FusionAhrs":{"gain":0.1,"gyroscope_range":2000.0,"acceleration_rejection":1e-7,)"
       R"("magnetic_rejection":3.4e+38}})"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(*value.to_json(), text);
    EXPECT_EQ(ImuFilterType::from_json(text), value) << text;
  }
  EXPECT_EQ(ImuFilterType{filter::Madgwick{NAN}}.to_json().error().text, kUnwritable);
}

TEST(ImuFilterTypeJson, reading_rules) {
  const std::pair<std::string_view, ImuFilterType> reads[] = {
      {R"("Plain")", filter::Plain{}},
      {R"({"Plain": null})", filter::Plain{}},
      {R"({"Madgwick": {"beta": 1}})", filter::Madgwick{1.0}},
      {R"({"Madgwick": {"beta": 0.1, "zeta": 3}})", filter::Madgwick{0.1}},
      {R"({"Mahony": {"ki": 0.25, "kp": 2}})", filter::Mahony{2.0, 0.25}},
      {R"({"Madgwick": [0.5]})", filter::Madgwick{0.5}},
      {R"({"FusionAhrs": [0.5, 0.0, 10.0, 20.0]})", filter::FusionAhrs{0.5f, 0.0f, 10.0f, 20.0f}},
  };
  for (const auto& [text, value] : reads) EXPECT_EQ(ImuFilterType::from_json(text), value) << text;

  const std::pair<std::string_view, std::string_view> errors[] = {
      {R"("Madgwick")", "invalid type: unit variant, expected struct variant at line 1 column 10"},
      {R"({"Madgwick": {}})", "missing field `beta` at line 1 column 15"},
      {R"({"Madgwick": {"beta": 1, "beta": 2}})", "duplicate field `beta` at line 1 column 32"},
      {R"({"Madgwick": []})",
       "invalid length 0, expected struct variant ImuFilterType::Madgwick with 1 element at line "
       "1 column 15"},
      {R"({"Mahony": [1]})",
       "invalid length 1, expected struct variant ImuFilterType::Mahony with 2 elements at line "
       "1 column 14"},
      {R"({"FusionAhrs": [1, 2, 3]})",
       "invalid length 3, expected struct variant ImuFilterType::FusionAhrs with 4 elements at "
       "line 1 column 24"},
      {R"({"madgwick": {"beta": 1}})",
       "unknown variant `madgwick`, expected one of `Plain`, `Madgwick`, `Mahony`, `FusionAhrs` "
       "at line 1 column 12"},
      {R"({"Madgwick": {"beta": null}})", "invalid type: null, expected f64 at line 1 column 26"},
  };
  for (const auto& [text, error] : errors) EXPECT_EQ(read_error<ImuFilterType>(text), error);
}

TEST(ImuFilterOption, json_form_then_exact_bare_names_with_presets) {
  struct Case {
    std::string_view text;
    std::optional<ImuFilterType> expected;
  };
  const Case cases[] = {
      {"plain", filter::Plain{}},
      {"madgwick", filter::Madgwick{0.025}},
      {"mahony", filter::Mahony{0.5, 0.0}},
      {"fusion-ahrs", filter::FusionAhrs{0.5f, 0.0f, 10.0f, 20.0f}},
      {" \t{\"Madgwick\": {\"beta\": 0.3}}\r\n", filter::Madgwick{0.3}},
      {R"("Plain")", filter::Plain{}},
      {"Madgwick", std::nullopt},      // bare names are compared exactly
      {"fusion-ahrs ", std::nullopt},  // and not trimmed
      {"fusion_ahrs", std::nullopt},
      {R"("Madgwick")", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(imu_filter_from_option(c.text), c.expected) << c.text;
}

}  // namespace
