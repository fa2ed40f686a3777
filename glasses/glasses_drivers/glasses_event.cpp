#include "glasses/glasses_drivers/glasses_event.h"

#include <fmt/format.h>

#include "shared/common_kox/json/debug_text.h"

namespace glasses_drivers {
namespace {

using wire::ByteReader;
using wire::Decoded;
using wire::DecodeError;
namespace ev = glasses_event;

#define GD_TRY(var, expr)                                     \
  auto var##_read = (expr);                                   \
  if (!var##_read) return tl::unexpected(var##_read.error()); \
  auto var = std::move(*var##_read)

constexpr std::uint32_t kVariantCount = 9;

Decoded<Vec3> read_vec3(ByteReader& r) {
  GD_TRY(x, r.f32());
  GD_TRY(y, r.f32());
  GD_TRY(z, r.f32());
  return Vec3{x, y, z};
}

Decoded<std::optional<Vec3>> read_optional_vec3(ByteReader& r) {
  GD_TRY(present, r.option_tag());
  if (!present) return std::optional<Vec3>();
  GD_TRY(v, read_vec3(r));
  return std::optional<Vec3>(v);
}

Decoded<GlassesEvent> read_body(std::uint32_t index, ByteReader& r) {
  switch (index) {
    case 0: {
      GD_TRY(accelerometer, read_vec3(r));
      GD_TRY(gyroscope, read_vec3(r));
      GD_TRY(magnetometer, read_optional_vec3(r));
      GD_TRY(timestamp, r.u64());
      GD_TRY(position, read_optional_vec3(r));
      return ev::AccGyro{accelerometer, gyroscope, magnetometer, timestamp, position};
    }
    case 1: {
      GD_TRY(w, r.f32());
      GD_TRY(x, r.f32());
      GD_TRY(y, r.f32());
      GD_TRY(z, r.f32());
      GD_TRY(position, read_optional_vec3(r));
      return ev::Quat{w, x, y, z, position};
    }
    case 2: {
      GD_TRY(yaw, r.f32());
      GD_TRY(pitch, r.f32());
      GD_TRY(roll, r.f32());
      return ev::YawPitchRoll{yaw, pitch, roll};
    }
    case 3: {
      GD_TRY(key, r.u8());
      return ev::KeyPress{key};
    }
    case 4:
      return ev::ProximityNear{};
    case 5:
      return ev::ProximityFar{};
    case 6: {
      GD_TRY(value, r.u16());
      return ev::AmbientLight{value};
    }
    case 7:
      return ev::VSync{};
    default: {
      GD_TRY(success, r.boolean());
      GD_TRY(present, r.option_tag());
      if (!present) return ev::VitureStatReport{success, std::nullopt};
      GD_TRY(message, r.text());
      return ev::VitureStatReport{success, std::move(message)};
    }
  }
}

void put_vec3(std::vector<std::uint8_t>& out, const Vec3& v) {
  for (float f : v) wire::put_f32(out, f);
}

void put_optional_vec3(std::vector<std::uint8_t>& out, const std::optional<Vec3>& v) {
  wire::put_u8(out, v ? 1 : 0);
  if (v) put_vec3(out, *v);
}

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

std::string printed_form(const GlassesEvent& event) { return common_kox::json::debug_text(event); }

Decoded<GlassesEvent> read_glasses_event(ByteReader& reader) {
  GD_TRY(index, reader.u32());
  if (index >= kVariantCount) {
    return tl::unexpected(DecodeError{
        DecodeError::Kind::InvalidValue,
        fmt::format("invalid value: integer `{}`, expected variant index 0 <= i < 9", index)});
  }
  return read_body(index, reader);
}

void write_glasses_event(const GlassesEvent& event, std::vector<std::uint8_t>& out) {
  wire::put_u32(out, static_cast<std::uint32_t>(event.index()));
  std::visit(Overload{
                 [&](const ev::AccGyro& e) {
                   put_vec3(out, e.accelerometer);
                   put_vec3(out, e.gyroscope);
                   put_optional_vec3(out, e.magnetometer);
                   wire::put_u64(out, e.timestamp);
                   put_optional_vec3(out, e.position);
                 },
                 [&](const ev::Quat& e) {
                   for (float f : {e.w, e.x, e.y, e.z}) wire::put_f32(out, f);
                   put_optional_vec3(out, e.position);
                 },
                 [&](const ev::YawPitchRoll& e) {
                   for (float f : {e.yaw, e.pitch, e.roll}) wire::put_f32(out, f);
                 },
                 [&](const ev::KeyPress& e) { wire::put_u8(out, e.key); },
                 [&](const ev::AmbientLight& e) { wire::put_u16(out, e.value); },
                 [&](const ev::VitureStatReport& e) {
                   wire::put_bool(out, e.success);
                   wire::put_u8(out, e.message ? 1 : 0);
                   if (e.message) wire::put_text(out, *e.message);
                 },
                 [](const auto&) {},
             },
             static_cast<const GlassesEvent::variant&>(event));
}

}  // namespace glasses_drivers
