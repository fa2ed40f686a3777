#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/fusion_command_codec.h"
#include "glasses/glasses_drivers/glasses_event.h"

namespace {

using namespace glasses_drivers;
using Bytes = std::vector<std::uint8_t>;
namespace ev = glasses_drivers::glasses_event;
namespace cmd = ar_driver_utils::fusion_command;
namespace gs = ar_driver_utils::glass_setting;
using wire::DecodeError;

Bytes encode(const GlassesEvent& e) {
  Bytes out;
  write_glasses_event(e, out);
  return out;
}

wire::Decoded<GlassesEvent> decode(const Bytes& bytes, std::size_t* consumed = nullptr) {
  wire::ByteReader reader(bytes);
  auto result = read_glasses_event(reader);
  if (consumed) *consumed = reader.position();
  return result;
}

// ---- glasses events ----

TEST(GlassesEventBinary, each_variant_byte_for_byte) {
  struct Case {
    GlassesEvent event;
    Bytes bytes;
  };
  const Case cases[] = {
      {ev::AccGyro{
           {1.0f, 0.0f, -2.0f}, {0.5f, 0.0f, 0.0f}, std::nullopt, 0x0102030405060708, std::nullopt},
       {0,    0,    0,    0,                                                     // index 0
        0x00, 0x00, 0x80, 0x3F, 0,    0,    0,    0,    0x00, 0x00, 0x00, 0xC0,  // accelerometer
        0x00, 0x00, 0x00, 0x3F, 0,    0,    0,    0,    0,    0,    0,    0,     // gyroscope
        0,                                                                       // no magnetometer
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,                          // timestamp
        0}},                                                                     // no position
      {ev::Quat{1.0f, 0.0f, 0.0f, 0.0f, Vec3{0.0f, 0.0f, 1.0f}},
       {1, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0,    0,    0,    0,   0,
        0, 0, 0, 1, 0,    0,    0,    0,    0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
      {ev::YawPitchRoll{0.0f, 1.0f, 0.0f},
       {2, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0}},
      {ev::KeyPress{3}, {3, 0, 0, 0, 3}},
      {ev::ProximityNear{}, {4, 0, 0, 0}},
      {ev::ProximityFar{}, {5, 0, 0, 0}},
      {ev::AmbientLight{0x1234}, {6, 0, 0, 0, 0x34, 0x12}},
      {ev::VSync{}, {7, 0, 0, 0}},
      {ev::VitureStatReport{true, std::string("ok")},
       {8, 0, 0, 0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 'o', 'k'}},
      {ev::VitureStatReport{false, std::nullopt}, {8, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.event), c.bytes) << printed_form(c.event);
    std::size_t consumed = 0;
    auto back = decode(c.bytes, &consumed);
    ASSERT_TRUE(back) << printed_form(c.event) << ": " << back.error().text;
    EXPECT_EQ(*back, c.event);
    EXPECT_EQ(consumed, c.bytes.size());
  }
}

TEST(GlassesEventBinary, acc_gyro_is_38_to_62_bytes) {
  EXPECT_EQ(encode(ev::AccGyro{}).size(), 38u);
  EXPECT_EQ(encode(ev::AccGyro{{}, {}, Vec3{}, 0, Vec3{}}).size(), 62u);
}

TEST(GlassesEventBinary, reader_stops_just_behind_the_event) {
  Bytes two = {7, 0, 0, 0, 3, 0, 0, 0, 9};
  wire::ByteReader reader(two);
  EXPECT_EQ(read_glasses_event(reader), GlassesEvent(ev::VSync{}));
  EXPECT_EQ(reader.position(), 4u);
  EXPECT_EQ(read_glasses_event(reader), GlassesEvent(ev::KeyPress{9}));
}

TEST(GlassesEventBinary, malformed_input_fails) {
  struct Case {
    Bytes bytes;
    DecodeError::Kind kind;
  };
  const Case cases[] = {
      {{9, 0, 0, 0}, DecodeError::Kind::InvalidValue},
      {{3, 0, 0, 0}, DecodeError::Kind::EndOfInput},  // KeyPress without its key
      {{0, 0}, DecodeError::Kind::EndOfInput},        // half an index
      {{8, 0, 0, 0, 2, 0}, DecodeError::Kind::InvalidBool},
      {{8, 0, 0, 0, 1, 2}, DecodeError::Kind::InvalidTag},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7},
       DecodeError::Kind::InvalidTag},  // Quat position tag 7
      {{8, 0, 0, 0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0xC3, 0x28}, DecodeError::Kind::InvalidUtf8},
  };
  for (const auto& c : cases) {
    auto r = decode(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind) << r.error().text;
  }
  EXPECT_EQ(decode({9, 0, 0, 0}).error().text,
            "invalid value: integer `9`, expected variant index 0 <= i < 9");
}

TEST(GlassesEventBinary, a_text_longer_than_the_input_fails_without_allocating_it) {
  // A length of 2^62: reading it must fail on the remaining input, not try to allocate it.
  Bytes forged = {8, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0x40, 'a', 'b'};
  auto r = decode(forged);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, DecodeError::Kind::EndOfInput);
}

TEST(GlassesEventPrinted, names_fields_or_values_by_variant) {
  EXPECT_EQ(printed_form(
                ev::AccGyro{{1.0f, 2.0f, 3.0f}, {0.5f, 0.0f, 0.0f}, std::nullopt, 7, std::nullopt}),
            "AccGyro { accelerometer: [1.0, 2.0, 3.0], gyroscope: [0.5, 0.0, 0.0], magnetometer: "
            "None, timestamp: 7, position: None }");
  EXPECT_EQ(printed_form(ev::Quat{1.0f, 0.0f, 0.0f, 0.0f, Vec3{1.0f, 0.0f, 0.5f}}),
            "Quat { w: 1.0, x: 0.0, y: 0.0, z: 0.0, position: Some([1.0, 0.0, 0.5]) }");
  EXPECT_EQ(printed_form(ev::KeyPress{3}), "KeyPress(3)");
  EXPECT_EQ(printed_form(ev::AmbientLight{300}), "AmbientLight(300)");
  EXPECT_EQ(printed_form(ev::VitureStatReport{true, std::string("ok")}),
            "VitureStatReport(true, Some(\"ok\"))");
  EXPECT_EQ(printed_form(ev::ProximityFar{}), "ProximityFar");
}

// ---- fusion commands ----

TEST(FusionCommandBinary, each_command_byte_for_byte) {
  using ar_driver_utils::DisplayMode;
  using ar_driver_utils::FusionCommand;
  using ar_driver_utils::GlassSettingKind;
  namespace f = ar_driver_utils::imu_filter;
  struct Case {
    FusionCommand command;
    Bytes bytes;
  };
  const Case cases[] = {
      {cmd::StartCalibration{}, {0, 0, 0, 0}},
      {cmd::Shutdown{}, {3, 0, 0, 0}},
      {cmd::Recenter{}, {4, 0, 0, 0}},
      {cmd::ResetPose{}, {5, 0, 0, 0, 0}},
      {cmd::ResetPose{std::array<float, 7>{1, 0, 0, 0, 0, 0, 1}},
       {5, 0, 0, 0, 1, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0,    0,    0,    0,   0,
        0, 0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
      {cmd::SetImuFilter{f::Plain{}}, {6, 0, 0, 0, 0, 0, 0, 0}},
      {cmd::SetImuFilter{f::Madgwick{1.0}}, {6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {cmd::SetImuFilter{f::Mahony{2.0, 0.0}},
       {6, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}},
      {cmd::SetImuFilter{f::FusionAhrs{0.5f, 2000.0f, 10.0f, 1.0f}},
       {6,    0,    0,    0,    3,    0,    0,    0,    0x00, 0x00, 0x00, 0x3F,
        0x00, 0x00, 0xFA, 0x44, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x80, 0x3F}},
      {cmd::QuerySupportedGlassSettings{}, {7, 0, 0, 0}},
      {cmd::ReadGlassSetting{GlassSettingKind::DisplayMode}, {8, 0, 0, 0, 2, 0, 0, 0}},
      {cmd::ReadGlassSetting{GlassSettingKind::NativeDisplayMode}, {8, 0, 0, 0, 5, 0, 0, 0}},
      {cmd::ReadGlassSetting{GlassSettingKind::NativeDisplaySize}, {8, 0, 0, 0, 6, 0, 0, 0}},
      {cmd::ApplyGlassSetting{gs::Brightness{7}}, {9, 0, 0, 0, 0, 0, 0, 0, 7}},
      {cmd::ApplyGlassSetting{gs::NativeDisplayMode{DisplayMode::HalfSBS}},
       {9, 0, 0, 0, 6, 0, 0, 0, 4, 0, 0, 0}},
      {cmd::ApplyGlassSetting{gs::NativeDisplaySize{ar_driver_utils::NativeDisplaySize::Ultra}},
       {9, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0}},
      {cmd::ApplyGlassSetting{gs::NativeDofMode{ar_driver_utils::NativeDofMode::SmoothFollow}},
       {9, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0}},
      {cmd::ApplyGlassSetting{gs::NativeDisplayDistance{200}}, {9, 0, 0, 0, 7, 0, 0, 0, 200}},
  };
  for (const auto& c : cases) {
    const auto bytes = encode_fusion_command(c.command);
    EXPECT_EQ(bytes, c.bytes) << "command " << c.command.index();
    EXPECT_EQ(fusion_command_size(c.command), c.bytes.size()) << "command " << c.command.index();
  }
}

}  // namespace
