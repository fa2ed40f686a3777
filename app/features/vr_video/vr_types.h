#pragma once
// The player's value types: how a frame holds the eyes, what part of the sphere it covers, how
// the output is split, and the head orientation. Their indices are stored and handed to the
// projection shaders as numbers, so the order of the values is fixed.

#include <QString>

#include <cstddef>
#include <optional>

namespace app::features::vr_video {

enum class StereoLayout { mono, topBottom, leftRight };
enum class SphereCoverage { full, half, flat };
enum class VrDisplayMode { normal, cardboardSplit };
/// Which eye's part of a stereo frame a surface shows.
enum class Vr360Eye { left, right };

/// "StereoLayout.mono" and the like.
QString to_text(StereoLayout value);
QString to_text(SphereCoverage value);
QString to_text(VrDisplayMode value);
QString to_text(Vr360Eye value);

/// The value of a stored or passed index; none outside the declared range.
std::optional<StereoLayout> stereo_layout_from_index(int index);
std::optional<SphereCoverage> sphere_coverage_from_index(int index);
std::optional<VrDisplayMode> display_mode_from_index(int index);

/// A unit quaternion (x, y, z, w). Yaw turns about +Y, pitch about +X, roll about +Z, all
/// right-handed and in degrees, composed yaw · pitch · roll (roll applied first).
class ImuOrientation {
 public:
  constexpr ImuOrientation() = default;
  constexpr ImuOrientation(double x, double y, double z, double w) : x_(x), y_(y), z_(z), w_(w) {}

  static constexpr ImuOrientation identity() { return {}; }
  static ImuOrientation fromEuler(double pitch, double roll, double yaw);

  double x() const { return x_; }
  double y() const { return y_; }
  double z() const { return z_; }
  double w() const { return w_; }

  /// Row-major 4x4, identity outside the 3x3 block.
  struct Matrix4 {
    double m[4][4];
  };
  Matrix4 toRotationMatrix() const;

  double yawDegrees() const;
  double pitchDegrees() const;
  double rollDegrees() const;

  /// The offsets applied in the world frame after the head rotation; exactly zero offsets give
  /// this orientation back unchanged.
  ImuOrientation withOffset(double pitch, double yaw) const;

  /// Components within 1e-6 of each other; a NaN is never equal.
  bool operator==(const ImuOrientation& other) const;
  std::size_t hash() const;
  /// "ImuOrientation(x: 0.000, y: 0.000, z: 0.000, w: 1.000)".
  QString toString() const;

 private:
  double x_ = 0.0;
  double y_ = 0.0;
  double z_ = 0.0;
  double w_ = 1.0;
};

}  // namespace app::features::vr_video

template <>
struct std::hash<app::features::vr_video::ImuOrientation> {
  std::size_t operator()(const app::features::vr_video::ImuOrientation& o) const {
    return o.hash();
  }
};
