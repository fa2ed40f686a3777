#pragma once
// The axis pairing of the glasses tuning: which glasses axis drives each camera axis, the edit
// of one pair, and the geometry of the wires drawn between the two node columns.

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "shared/ar_driver_utils/data/glass_state_persistent.h"

namespace app::features::glasses {

using ar_driver_utils::data::AxisPair;

/// The three axes in row order.
inline const std::array<std::string, 3> kAxes{"yaw", "pitch", "roll"};

/// The colour of a glasses axis; violet for any other text.
QColor axisColor(const std::string& axis);

/// The glasses axis of the first pair whose camera axis is `camera`; `camera` itself without one.
std::string drivingGlassesAxis(const std::vector<AxisPair>& pairs, const std::string& camera);

/// `pairs` with the first pair of camera axis `camera` replaced by (camera, glasses), or with
/// that pair appended when there is none.
std::vector<AxisPair> withPair(std::vector<AxisPair> pairs, const std::string& camera,
                               const std::string& glasses);

/// One wire from a glasses row (left) to a camera row (right) as a cubic curve.
struct Wire {
  std::string camera;
  std::string glasses;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double c1x = 0, c1y = 0, c2x = 0, c2y = 0;
  QColor color;
  bool selected = false;
  bool operator==(const Wire&) const = default;
};

/// The gap between the node columns, and the height of the node box.
inline constexpr double kColumnGap = 45.0;
inline constexpr double kBoxHeight = 125.0;

/// The y of row `row` (0 yaw, 1 pitch, 2 roll) in a box `height` high.
double rowCentre(int row, double height);

/// The wires for camera yaw, pitch and roll in that order; none for an empty box.
std::vector<Wire> wires(const std::vector<AxisPair>& pairs, double width, double height,
                        const std::optional<std::string>& selectedGlassesAxis);

}  // namespace app::features::glasses
