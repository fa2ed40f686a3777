#pragma once
// A head pose in the OpenTrack UDP format: six little-endian doubles, x, y, z in centimetres,
// then yaw, pitch and roll in degrees, turned into the scene's metres and orientation.

#include <cstdint>
#include <span>

#include <glm/gtc/quaternion.hpp>

namespace app::common::data {

struct OpenTrackPose {
  glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};  // glm's constructor takes w first
  double xMeters = 0.0;                           // minus the datagram's x
  double yMeters = 0.0;                           // minus the datagram's y
  double zMeters = 0.0;
  double yawDegrees = 0.0;  // minus the datagram's yaw
  double pitchDegrees = 0.0;
  double rollDegrees = 0.0;

  /// The pose in the first 48 bytes; the identity pose for a shorter datagram.
  static OpenTrackPose parse(std::span<const std::uint8_t> bytes);

  /// Whether one of the three coordinates is more than 5 cm from the origin.
  bool hasPosition() const;
};

}  // namespace app::common::data
