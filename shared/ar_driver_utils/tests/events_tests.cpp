#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shared/ar_driver_utils/events.h"
#include "shared/common_kox/json/json.h"

namespace {

namespace json = common_kox::json;
using namespace ar_driver_utils;
namespace command = ar_driver_utils::fusion_command;
namespace event = ar_driver_utils::fusion_event;
namespace setting = ar_driver_utils::glass_setting;
using ar_driver_utils::data::GlassStatePersistent;

template <class T>
std::string read_error(std::string_view text) {
  auto r = json::from_json<T>(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().text;
}

TEST(GlassSettingKind, matched_to_the_setting_by_name_not_by_index) {
  const std::pair<GlassSetting, GlassSettingKind> cases[] = {
      {setting::Brightness{1}, GlassSettingKind::Brightness},
      {setting::Volume{2}, GlassSettingKind::Volume},
      {setting::DisplayMode{DisplayMode::Stereo}, GlassSettingKind::DisplayMode},
      {setting::ElectrochromicFilm{1}, GlassSettingKind::ElectrochromicFilm},
      {setting::NativeDofMode{NativeDofMode::ThreeDof}, GlassSettingKind::NativeDofMode},
      {setting::NativeDisplaySize{NativeDisplaySize::Large}, GlassSettingKind::NativeDisplaySize},
      {setting::NativeDisplayMode{DisplayMode::HalfSBS}, GlassSettingKind::NativeDisplayMode},
      {setting::NativeDisplayDistance{3}, GlassSettingKind::NativeDisplayDistance},
  };
  for (const auto& [value, kind] : cases) {
    EXPECT_EQ(kind_of(value), kind) << json::to_json(value);
  }
  // The two orders really differ: the setting's index 5 is the kind's 6.
  EXPECT_EQ(GlassSetting(setting::NativeDisplaySize{}).index(), 5u);
  EXPECT_EQ(static_cast<int>(GlassSettingKind::NativeDisplaySize), 6);
}

TEST(FusionCommandJson, writes_each_shape) {
  const std::pair<FusionCommand, std::string_view> cases[] = {
      {command::StartCalibration{}, R"("StartCalibration")"},
      {command::StopCalibration{}, R"("StopCalibration")"},
      {command::ResetCalibration{}, R"("ResetCalibration")"},
      {command::Shutdown{}, R"("Shutdown")"},
      {command::Recenter{}, R"("Recenter")"},
      {command::ResetPose{}, R"({"ResetPose":null})"},
      {command::ResetPose{{{0, 0, 0, 1, 0.5f, -2, 1e-7f}}},
       R"({"ResetPose":[0.0,0.0,0.0,1.0,0.5,-2.0,1e-7]})"},
      {command::SetImuFilter{imu_filter::Madgwick{0.025}},
       R"({"SetImuFilter":{"Madgwick":{"beta":0.025}}})"},
      {command::SetImuFilter{}, R"({"SetImuFilter":"Plain"})"},
      {command::QuerySupportedGlassSettings{}, R"("QuerySupportedGlassSettings")"},
      {command::ReadGlassSetting{GlassSettingKind::NativeDisplayDistance},
       R"({"ReadGlassSetting":"NativeDisplayDistance"})"},
      {command::ApplyGlassSetting{setting::NativeDofMode{NativeDofMode::ThreeDof}},
       R"({"ApplyGlassSetting":{"NativeDofMode":"ThreeDof"}})"},
      {command::ApplyGlassSetting{setting::NativeDisplaySize{NativeDisplaySize::Ultra}},
       R"({"ApplyGlassSetting":{"NativeDisplaySize":"Ultra"}})"},
      {command::ApplyGlassSetting{
           setting::NativeDisplayMode{DisplayMode::UltraWideHighRefreshRate}},
       R"({"ApplyGlassSetting":{"NativeDisplayMode":"UltraWideHighRefreshRate"}})"},
      {command::ApplyGlassSetting{setting::Brightness{255}},
       R"({"ApplyGlassSetting":{"Brightness":255}})"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(json::to_json(value), text);
    EXPECT_EQ(json::from_json<FusionCommand>(text), value) << text;
  }
}

TEST(FusionCommandJson, reading_rules) {
  EXPECT_EQ(json::from_json<FusionCommand>(R"({"ApplyGlassSetting": {"DisplayMode": "HalfSBS"}})"),
            FusionCommand(command::ApplyGlassSetting{setting::DisplayMode{DisplayMode::HalfSBS}}));
  EXPECT_EQ(json::from_json<FusionCommand>(R"({"ApplyGlassSetting": {"Brightness": 11}})"),
            FusionCommand(command::ApplyGlassSetting{setting::Brightness{11}}));
  EXPECT_EQ(json::from_json<FusionCommand>(R"({"Recenter": null})"),
            FusionCommand(command::Recenter{}));
  EXPECT_EQ(json::from_json<FusionCommand>(R"({"ReadGlassSetting": {"Volume": null}})"),
            FusionCommand(command::ReadGlassSetting{GlassSettingKind::Volume}));

  const std::pair<std::string_view, std::string_view> errors[] = {
      {R"({"ApplyGlassSetting": {"DisplayMode": "HalfSbs"}})",
       "unknown variant `HalfSbs`, expected one of `Normal`, `NormalHighRefreshRate`, `Stereo`, "
       "`StereoHighRefreshRate`, `HalfSBS`, `UltraWide`, `UltraWideHighRefreshRate` at line 1 "
       "column 47"},
      {R"({"ApplyGlassSetting": {"Brightness": 256}})",
       "invalid value: integer `256`, expected u8 at line 1 column 40"},
      {R"({"ApplyGlassSetting": {"Volume": -1}})",
       "invalid value: integer `-1`, expected u8 at line 1 column 35"},
      {R"({"ApplyGlassSetting": {"Volume": 1.5}})",
       "invalid type: floating point `1.5`, expected u8 at line 1 column 36"},
      {R"("ResetPose")",
       "invalid type: unit variant, expected newtype variant at line 1 column 11"},
      {R"({"ResetPose": [0, 0, 0, 0, 0, 0]})",
       "invalid length 6, expected an array of length 7 at line 1 column 32"},
      {R"({"ResetPose": [0, 0, 0, 0, 0, 0, 0, 0]})", "trailing characters at line 1 column 37"},
      {R"({"ApplyGlassSetting": "Brightness"})",
       "invalid type: unit variant, expected newtype variant at line 1 column 34"},
      {R"({"ReadGlassSetting": "NativeDisplay"})",
       "unknown variant `NativeDisplay`, expected one of `Brightness`, `Volume`, `DisplayMode`, "
       "`ElectrochromicFilm`, `NativeDofMode`, `NativeDisplayMode`, `NativeDisplaySize`, "
       "`NativeDisplayDistance` at line 1 column 36"},
      {R"({"Reset": null})",
       "unknown variant `Reset`, expected one of `StartCalibration`, `StopCalibration`, "
       "`ResetCalibration`, `Shutdown`, `Recenter`, `ResetPose`, `SetImuFilter`, "
       "`QuerySupportedGlassSettings`, `ReadGlassSetting`, `ApplyGlassSetting` at line 1 column 9"},
  };
  for (const auto& [text, error] : errors) EXPECT_EQ(read_error<FusionCommand>(text), error);
}

TEST(FusionEventJson, writes_each_shape) {
  const std::pair<FusionEvent, std::string_view> cases[] = {
      {event::CalibrationProgress{0.5f}, R"({"CalibrationProgress":0.5})"},
      {event::CalibrationStarted{true}, R"({"CalibrationStarted":true})"},
      {event::Calibrated{false}, R"({"Calibrated":false})"},
      {event::GlassConnected{"Rokid Max"}, R"({"GlassConnected":"Rokid Max"})"},
      {event::GlassDisconnected{"XREAL \"One\""}, R"({"GlassDisconnected":"XREAL \"One\""})"},
      {event::UpdateImu{{0, 0, 0, 1}, std::nullopt}, R"({"UpdateImu":[[0.0,0.0,0.0,1.0],null]})"},
      {event::UpdateImu{{0.1f, -0.2f, 0.3f, 0.9f}, {{1, 2.5f, -3}}},
       R"({"UpdateImu":[[0.1,-0.2,0.3,0.9],[1.0,2.5,-3.0]]})"},
      {event::VitureStatReport{true, std::nullopt}, R"({"VitureStatReport":[true,null]})"},
      {event::VitureStatReport{false, "timeout"}, R"({"VitureStatReport":[false,"timeout"]})"},
      {event::Error{"text"}, R"({"Error":"text"})"},
      {event::SupportedGlassSettings{
           {{GlassSettingKind::Brightness, 10}, {GlassSettingKind::Volume, std::nullopt}}},
       R"({"SupportedGlassSettings":[["Brightness",10],["Volume",null]]})"},
      {event::SupportedGlassSettings{}, R"({"SupportedGlassSettings":[]})"},
      {event::GlassSetting{setting::Brightness{5}}, R"({"GlassSetting":{"Brightness":5}})"},
      {event::GlassSettingReadFailed{GlassSettingKind::Volume},
       R"({"GlassSettingReadFailed":"Volume"})"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(json::to_json(value), text);
    EXPECT_EQ(json::from_json<FusionEvent>(text), value) << text;
  }
  // Not finite: null, which does not read back.
  EXPECT_EQ(json::to_json(FusionEvent(event::CalibrationProgress{NAN})),
            R"({"CalibrationProgress":null})");
  EXPECT_EQ(read_error<FusionEvent>(R"({"CalibrationProgress":null})"),
            "invalid type: null, expected f32 at line 1 column 27");
}

TEST(FusionEventJson, reading_rules) {
  EXPECT_EQ(
      json::from_json<FusionEvent>(
          R"({"SupportedGlassSettings": [["NativeDofMode", -2147483648], ["Volume", 1]]})"),
      FusionEvent(event::SupportedGlassSettings{
          {{GlassSettingKind::NativeDofMode, -2147483647 - 1}, {GlassSettingKind::Volume, 1}}}));
  EXPECT_EQ(json::from_json<FusionEvent>(R"({"CalibrationProgress": 1})"),
            FusionEvent(event::CalibrationProgress{1.0f}));

  const std::pair<std::string_view, std::string_view> errors[] = {
      {R"({"UpdateImu": [[0, 0, 0, 1]]})",
       "invalid length 1, expected tuple variant FusionEvent::UpdateImu with 2 elements at line 1 "
       "column 28"},
      {R"({"UpdateImu": [[0, 0, 1], null]})",
       "invalid length 3, expected an array of length 4 at line 1 column 24"},
      {R"({"UpdateImu": [[0, 0, 0, 1], [1, 2]]})",
       "invalid length 2, expected an array of length 3 at line 1 column 35"},
      {R"({"UpdateImu": [[0, 0, 0, 1], null, null]})", "trailing characters at line 1 column 36"},
      {R"("UpdateImu")", "invalid type: unit variant, expected tuple variant at line 1 column 11"},
      {R"({"VitureStatReport": [true]})",
       "invalid length 1, expected tuple variant FusionEvent::VitureStatReport with 2 elements at "
       "line 1 column 27"},
      {R"({"SupportedGlassSettings": [["Brightness"]]})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 42"},
      {R"({"SupportedGlassSettings": [["Brightness", 2147483648]]})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 53"},
      {R"({"Calibrated": "yes"})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 20"},
  };
  for (const auto& [text, error] : errors) EXPECT_EQ(read_error<FusionEvent>(text), error);
}

TEST(GlassesSettingsUpdateJson, both_keys_written_absent_as_null) {
  EXPECT_EQ(json::to_json(GlassesSettingsUpdate{25.0f, std::nullopt}),
            R"({"camera_fov":25.0,"glass_state":null})");
  GlassStatePersistent state = GlassStatePersistent::default_for("G");
  state.axis_pairs = {{"yaw", "roll"}};
  const GlassesSettingsUpdate full{std::nullopt, state};
  const std::string text = json::to_json(full);
  EXPECT_EQ(text, R"({"camera_fov":null,"glass_state":{"name":"G","pause_3dof":false,)"
                  R"("yaw_sensitivity":1.0,"invert_yaw":false,"pitch_sensitivity":1.0,)"
                  R"("invert_pitch":false,"roll_sensitivity":1.0,"invert_roll":false,)"
                  R"("glasses_sensitivity":1.0,"six_dof_sensitivity":5.0,"pause_6dof":false,)"
                  R"("auto_electrochromic_film":false,"axis_pairs":[["yaw","roll"]],)"
                  R"("has_completed_imu_onboarding":false}})");
  EXPECT_EQ(json::from_json<GlassesSettingsUpdate>(text), full);
}

TEST(GlassesSettingsUpdateJson, reading_rules) {
  const std::pair<std::string_view, GlassesSettingsUpdate> reads[] = {
      {R"({"camera_fov": null})", {}},
      {"{}", {}},
      {R"({"glass_state": null, "camera_fov": 40, "zoom": [1]})", {40.0f, std::nullopt}},
      {"[30.5, null]", {30.5f, std::nullopt}},
  };
  for (const auto& [text, value] : reads) {
    EXPECT_EQ(json::from_json<GlassesSettingsUpdate>(text), value) << text;
  }
  const std::pair<std::string_view, std::string_view> errors[] = {
      {R"({"camera_fov": 1, "camera_fov": 2})", "duplicate field `camera_fov` at line 1 column 31"},
      {"[30.5]",
       "invalid length 1, expected struct GlassesSettingsUpdate with 2 elements at line 1 column "
       "6"},
      {R"({"glass_state": {"name": "G"}})", "missing field `pause_3dof` at line 1 column 29"},
  };
  for (const auto& [text, error] : errors) {
    EXPECT_EQ(read_error<GlassesSettingsUpdate>(text), error);
  }
}

}  // namespace
