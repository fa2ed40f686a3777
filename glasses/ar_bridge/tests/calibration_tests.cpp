#include "glasses/ar_bridge/calibration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "glasses/ar_bridge/tests/test_support.h"
#include "shared/common_kox/json/json.h"

namespace ar_bridge {
namespace {

using ::testing::HasSubstr;
using testing::LogCapture;
using testing::TempFolder;

constexpr const char* kLog = "ar_bridge::calibration";

constexpr std::string_view kDefaultFile = R"({
  "gyro_bias": [
    0.0,
    0.0,
    0.0
  ],
  "accel_bias": [
    0.0,
    0.0,
    0.0
  ],
  "mag_bias": [
    0.0,
    0.0,
    0.0
  ],
  "quat_bias": [
    0.0,
    0.0,
    0.0,
    1.0
  ]
})";

std::string calibrated_file(float gyro_x) {
  CalibrationData data;
  data.gyro_bias = {gyro_x, 0.5f, -0.25f};
  data.mag_bias = {1.0f, 2.0f, 3.0f};
  return *common_kox::json::to_json_checked(data, common_kox::json::Style::Pretty);
}

TEST(CalibrationKey, identifiers_become_lower_case_file_names_without_separators_or_controls) {
  const struct {
    std::string identifier;
    std::string key;
  } cases[] = {
      {"Model X_AB:12/3", "model_x_ab_12_3"},
      {"XREAL One_SN\x01\x1f"
       "42",
       "xreal_one_sn42"},
      {"a\"b*c<d>e?f\\g|h", "a_b_c_d_e_f_g_h"},
      {"\xC3\x84RA \xCE\xA3\xC2\x85", "\xC3\xA4ra_\xCF\x83"},  // Ä Σ and a C1 control
      {"..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(calibration_key(c.identifier), c.key) << c.identifier;
  EXPECT_EQ(calibration_key("Rokid MAX_ab"), calibration_key("rokid max_AB"));
  EXPECT_EQ(sanitize_device_key("Model X"), "Model_X");
}

TEST(CalibrationData, counts_as_calibrated_only_with_a_finite_bias_or_quaternion) {
  CalibrationData data;
  EXPECT_FALSE(data.is_calibrated());
  data.mag_bias = {1, 2, 3};
  EXPECT_FALSE(data.is_calibrated());  // the magnetometer is not looked at
  data.accel_bias.y = 0.1f;
  EXPECT_TRUE(data.is_calibrated());
  data = {};
  data.quat_bias.w = 0.99f;
  EXPECT_TRUE(data.is_calibrated());
  data = {};
  data.gyro_bias.x = NAN;
  EXPECT_FALSE(data.is_calibrated());
}

TEST(CalibrationFile, a_missing_file_is_written_with_the_default_in_pretty_form) {
  TempFolder folder;
  auto calibration = load_calibration_file(folder.path(), "calibration_data_model_x");
  ASSERT_TRUE(calibration.loaded());
  EXPECT_FALSE(calibration.is_calibrated());
  EXPECT_EQ(folder.read("calibration_data_model_x.json"), kDefaultFile);
}

TEST(CalibrationFile, reads_keys_in_any_order_and_the_array_form_and_drops_unknown_keys_on_write) {
  TempFolder folder;
  folder.write("calibration_data_a.json",
               R"({"quat_bias":[0,0,0,1],"extra":true,"mag_bias":[0,0,0],"accel_bias":[0,0,0],)"
               R"("gyro_bias":[0.5,0,0]})");
  auto a = load_calibration_file(folder.path(), "calibration_data_a");
  ASSERT_TRUE(a.loaded());
  EXPECT_EQ(a.get().gyro_bias.x, 0.5f);
  ASSERT_TRUE(a.update([](CalibrationData& d) { d.gyro_bias.x = 0.0f; }));
  EXPECT_EQ(folder.read("calibration_data_a.json"), kDefaultFile);

  folder.write("calibration_data_b.json", "[[1,2,3],[0,0,0],[0,0,0],[0,0,0,1]]");
  auto b = load_calibration_file(folder.path(), "calibration_data_b");
  ASSERT_TRUE(b.loaded());
  EXPECT_EQ(b.get().gyro_bias, glm::vec3(1, 2, 3));
}

TEST(CalibrationFile, an_undecodable_file_is_kept_as_bad_and_replaced_by_the_default) {
  const std::string broken[] = {
      R"({"gyro_bias":[0,0,0],"accel_bias":[0,0,0],"mag_bias":[0,0,0]})",  // no quat_bias
      R"({"gyro_bias":[0,0],"accel_bias":[0,0,0],"mag_bias":[0,0,0],"quat_bias":[0,0,0,1]})",
      R"({"gyro_bias":[null,0,0],"accel_bias":[0,0,0],"mag_bias":[0,0,0],"quat_bias":[0,0,0,1]})",
      "\xff\xfe",
  };
  for (const auto& text : broken) {
    SCOPED_TRACE(text);
    TempFolder folder;
    LogCapture logs;
    folder.write("calibration_data_k.json", text);
    auto calibration = load_calibration_file(folder.path(), "calibration_data_k");
    EXPECT_TRUE(calibration.loaded());
    EXPECT_EQ(folder.read("calibration_data_k.json"), kDefaultFile);
    EXPECT_EQ(folder.read("calibration_data_k.json.bad"), text);
    const auto lines = logs.of(kLog);
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0], HasSubstr("error|failed to load persistent data from " +
                                    (folder.path() / "calibration_data_k.json").string() + ": "));
    EXPECT_THAT(lines[0], HasSubstr("; clearing it and starting from defaults"));
  }
}

TEST(CalibrationFile, a_file_that_cannot_be_read_or_written_leaves_the_calibration_unloaded) {
  TempFolder folder;
  LogCapture logs;
  // A folder in the file's place cannot be read; it is left alone.
  std::filesystem::create_directories(folder.path() / "calibration_data_dir.json");
  auto unreadable = load_calibration_file(folder.path(), "calibration_data_dir");
  EXPECT_FALSE(unreadable.loaded());
  EXPECT_FALSE(unreadable.is_calibrated());
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "calibration_data_dir.json"));

  // A storage folder below a plain file cannot be made.
  folder.write("plain", "x");
  auto no_folder = load_calibration_file(folder.path() / "plain" / "storage", "calibration_data_x");
  EXPECT_FALSE(no_folder.loaded());
  EXPECT_FALSE(no_folder.is_calibrated());
}

TEST(CalibrationMigration, a_calibrated_legacy_file_is_copied_into_a_default_device_file) {
  TempFolder folder;
  LogCapture logs;
  const std::string legacy = calibrated_file(0.125f);
  folder.write("calibration_data_model_x.json", legacy);
  // The device file's only value is a magnetometer mean: it counts as default.
  CalibrationData mag_only;
  mag_only.mag_bias = {9, 9, 9};
  folder.write("calibration_data_model_x_ab12.json",
               *common_kox::json::to_json_checked(mag_only, common_kox::json::Style::Pretty));

  auto calibration = open_device_calibration("Model X_AB12", "Model X", folder.path());
  ASSERT_TRUE(calibration.is_calibrated());
  EXPECT_EQ(calibration.get().gyro_bias.x, 0.125f);
  EXPECT_EQ(calibration.get().mag_bias, glm::vec3(1, 2, 3));
  EXPECT_EQ(folder.read("calibration_data_model_x_ab12.json"), legacy);
  EXPECT_EQ(folder.read("calibration_data_model_x.json"), legacy);
  EXPECT_TRUE(logs.has(kLog,
                       "info|Migrated calibration from calibration_data_model_x to "
                       "calibration_data_model_x_ab12"));

  // Next time the device's own file is calibrated and the legacy one is not looked at.
  std::filesystem::remove(folder.path() / "calibration_data_model_x.json");
  auto again = open_device_calibration("Model X_AB12", "Model X", folder.path());
  EXPECT_TRUE(again.is_calibrated());
  EXPECT_FALSE(folder.exists("calibration_data_model_x.json"));
}

TEST(CalibrationMigration, nothing_is_copied_from_a_default_or_missing_legacy_file) {
  TempFolder folder;
  auto calibration = open_device_calibration("Model X_AB12", "Model X", folder.path());
  EXPECT_FALSE(calibration.is_calibrated());
  // Opening the legacy name wrote a default file for it.
  EXPECT_EQ(folder.read("calibration_data_model_x.json"), kDefaultFile);
  EXPECT_EQ(folder.read("calibration_data_model_x_ab12.json"), kDefaultFile);

  // Without a legacy key the model's file is the device's file.
  TempFolder other;
  other.write("calibration_data_model_x.json", calibrated_file(0.5f));
  auto by_model = open_device_calibration("Model X", std::nullopt, other.path());
  EXPECT_TRUE(by_model.is_calibrated());
}

}  // namespace
}  // namespace ar_bridge
