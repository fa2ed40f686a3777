#pragma once
// What a glasses driver yields from `read_event`: a motion sample, an orientation, a key press, a
// sensor notice or a vendor report; its printed form, and the binary form in which it travels
// inside the VITURE helper process's messages.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "glasses/glasses_drivers/wire.h"
#include "shared/common_kox/json/schema.h"

namespace glasses_drivers {

using Vec3 = std::array<float, 3>;

namespace glasses_event {
/// One IMU sample. Accelerometer in m/s², gyroscope in rad/s, timestamp in microseconds on the
/// driver's own clock (only differences count), position in metres.
struct AccGyro {
  Vec3 accelerometer{};
  Vec3 gyroscope{};
  std::optional<Vec3> magnetometer;
  std::uint64_t timestamp = 0;
  std::optional<Vec3> position;
  static auto json_variant() {
    namespace json = common_kox::json;
    return json::struct_variant("AccGyro", json::field("accelerometer", &AccGyro::accelerometer),
                                json::field("gyroscope", &AccGyro::gyroscope),
                                json::field("magnetometer", &AccGyro::magnetometer),
                                json::field("timestamp", &AccGyro::timestamp),
                                json::field("position", &AccGyro::position));
  }
  bool operator==(const AccGyro&) const = default;
};
/// An orientation quaternion, with the position in metres where the source tracks one.
struct Quat {
  float w = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  std::optional<Vec3> position;
  static auto json_variant() {
    namespace json = common_kox::json;
    return json::struct_variant("Quat", json::field("w", &Quat::w), json::field("x", &Quat::x),
                                json::field("y", &Quat::y), json::field("z", &Quat::z),
                                json::field("position", &Quat::position));
  }
  bool operator==(const Quat&) const = default;
};
/// Angles in radians.
struct YawPitchRoll {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  static auto json_variant() {
    namespace json = common_kox::json;
    return json::struct_variant("YawPitchRoll", json::field("yaw", &YawPitchRoll::yaw),
                                json::field("pitch", &YawPitchRoll::pitch),
                                json::field("roll", &YawPitchRoll::roll));
  }
  bool operator==(const YawPitchRoll&) const = default;
};
/// The driver's own key code.
ORVELXR_JSON_NEWTYPE_VARIANT(KeyPress, std::uint8_t, key)
ORVELXR_JSON_UNIT_VARIANT(ProximityNear)
ORVELXR_JSON_UNIT_VARIANT(ProximityFar)
/// The light value as the glasses report it.
ORVELXR_JSON_NEWTYPE_VARIANT(AmbientLight, std::uint16_t, value)
ORVELXR_JSON_UNIT_VARIANT(VSync)
/// Outcome of the VITURE statistics report, with its message.
struct VitureStatReport {
  bool success = false;
  std::optional<std::string> message;
  static auto json_variant() {
    return common_kox::json::tuple_variant("VitureStatReport", &VitureStatReport::success,
                                           &VitureStatReport::message);
  }
  bool operator==(const VitureStatReport&) const = default;
};
}  // namespace glasses_event

/// One event of a glasses driver; the variant order is the index of the binary form.
struct GlassesEvent
    : common_kox::json::VariantEnum<
          glasses_event::AccGyro, glasses_event::Quat, glasses_event::YawPitchRoll,
          glasses_event::KeyPress, glasses_event::ProximityNear, glasses_event::ProximityFar,
          glasses_event::AmbientLight, glasses_event::VSync, glasses_event::VitureStatReport> {
  using VariantEnum::VariantEnum;
  static constexpr std::string_view json_name = "GlassesEvent";
};

/// The printed form debug logs show: `AccGyro { accelerometer: [..], .. }`, `KeyPress(3)`,
/// `VitureStatReport(true, Some("ok"))`, `VSync`.
std::string printed_form(const GlassesEvent& event);

/// Decodes one event at the reader's position; on success the reader stands behind it. A text
/// length is checked against the bytes left before anything is allocated.
wire::Decoded<GlassesEvent> read_glasses_event(wire::ByteReader& reader);

/// Appends the binary form of `event`.
void write_glasses_event(const GlassesEvent& event, std::vector<std::uint8_t>& out);

}  // namespace glasses_drivers
