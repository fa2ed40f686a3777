#pragma once
// XREAL One's sensor stream: the byte stream of the stream connection cut into 84-byte sensor
// packets, implausible samples rejected.

#include <cstdint>
#include <optional>
#include <vector>

#include "glasses/glasses_drivers/glasses_event.h"

namespace glasses_drivers::xreal_one {

inline constexpr std::size_t kSensorPacketSize = 84;

/// One accepted sample, axes already mapped to the driver's, in the glasses' units.
struct SensorSample {
  std::uint64_t timestamp = 0;  // microseconds
  Vec3 gyroscope{};
  Vec3 accelerometer{};
  bool operator==(const SensorSample&) const = default;
};

/// Takes at most one accepted packet from the front of `buffer`, dropping what precedes it and
/// the headers of rejected packets; an incomplete packet stays. Bytes without any header are cut
/// to the last 5, which may begin one.
std::optional<SensorSample> parse_sensor_packet(std::vector<std::uint8_t>& buffer);

}  // namespace glasses_drivers::xreal_one
