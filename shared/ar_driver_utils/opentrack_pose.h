#pragma once
// The head pose as an OpenTrack pose of six numbers: x, y, z in centimetres, then yaw, pitch and
// roll in degrees, each a little-endian double on the wire.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace ar_driver_utils {

/// The six OpenTrack values in wire order: x, y, z (cm), yaw, pitch, roll (degrees).
using OpenTrackValues = std::array<double, 6>;

/// The payload of one OpenTrack packet: the six values as little-endian doubles.
using OpenTrackBytes = std::array<std::uint8_t, 48>;

/// The payload for an orientation and, when tracked, a position in metres (scene axes). Without
/// a position x, y and z are 0.
OpenTrackBytes opentrack_pose_from_quat(const glm::quat& orientation,
                                        const std::optional<glm::vec3>& position);

/// Position x, y, z in metres, then the orientation w, x, y, z.
std::array<float, 7> pose_from_opentrack(const OpenTrackValues& values);

/// The six values in the first 48 bytes of a packet; none when the packet is shorter.
std::optional<OpenTrackValues> opentrack_values_from_bytes(std::span<const std::uint8_t> packet);

/// The pose of a received packet as `pose_from_opentrack` gives it; none when the packet is
/// shorter than 48 bytes or a value is not finite or out of range, which would poison the pose.
std::optional<std::array<float, 7>> opentrack_pose_from_packet(
    std::span<const std::uint8_t> packet);

}  // namespace ar_driver_utils
