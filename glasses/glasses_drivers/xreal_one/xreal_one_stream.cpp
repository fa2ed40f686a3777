#include "glasses/glasses_drivers/xreal_one/xreal_one_stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace glasses_drivers::xreal_one {
namespace {

constexpr std::array<std::uint8_t, 6> kHeader{0x28, 0x36, 0x00, 0x00, 0x00, 0x80};
constexpr std::array<std::uint8_t, 6> kMarker{0x00, 0x40, 0x1F, 0x00, 0x00, 0x40};

float f32(const std::uint8_t* p) {
  std::uint32_t bits = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

float length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

bool plausible(const std::array<float, 3>& g, const std::array<float, 3>& a) {
  for (float v : g)
    if (std::isnan(v)) return false;
  for (float v : a)
    if (std::isnan(v)) return false;
  for (float v : g)
    if (std::isinf(v)) return false;
  for (float v : a)
    if (std::isinf(v)) return false;
  for (float v : g)
    if (std::fabs(v) > 1000.0f) return false;
  for (float v : a)
    if (std::fabs(v) > 100.0f) return false;
  const float gl = length(g[0], g[1], g[2]);
  const float al = length(a[0], a[1], a[2]);
  if (gl < 1e-6f && al < 1e-6f) return false;
  return al >= 5.0f && al <= 15.0f;
}

}  // namespace

std::optional<SensorSample> parse_sensor_packet(std::vector<std::uint8_t>& buffer) {
  for (;;) {
    if (buffer.size() < kHeader.size()) return std::nullopt;
    const auto at = std::search(buffer.begin(), buffer.end(), kHeader.begin(), kHeader.end());
    if (at == buffer.end()) {
      // Keep only what may be the start of a header, so a headerless stream cannot grow it.
      buffer.erase(buffer.begin(), buffer.end() - (kHeader.size() - 1));
      return std::nullopt;
    }
    buffer.erase(buffer.begin(), at);
    if (buffer.size() < kSensorPacketSize) return std::nullopt;
    const auto packet_end = buffer.begin() + kSensorPacketSize;
    const bool marked =
        std::search(buffer.begin(), packet_end, kMarker.begin(), kMarker.end()) != packet_end;
    if (marked) {
      const std::uint8_t* p = buffer.data();
      const std::array<float, 3> g{f32(p + 34), f32(p + 38), f32(p + 42)};
      const std::array<float, 3> a{f32(p + 46), f32(p + 50), f32(p + 54)};
      if (plausible(g, a)) {
        std::uint64_t t = 0;
        for (int i = 7; i >= 0; --i) t = (t << 8) | p[14 + i];
        SensorSample sample{t / 1000, {-g[0], -g[2], -g[1]}, {-a[0], -a[2], -a[1]}};
        buffer.erase(buffer.begin(), packet_end);
        return sample;
      }
    }
    // Skip only the header: another packet may start inside this one.
    buffer.erase(buffer.begin(), buffer.begin() + kHeader.size());
  }
}

}  // namespace glasses_drivers::xreal_one
