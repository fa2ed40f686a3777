#include "app/features/glasses/axis_pairing.h"

#include <algorithm>

namespace app::features::glasses {

QColor axisColor(const std::string& axis) {
  if (axis == "pitch") return QColor::fromRgba(0xFF06B6D4);
  if (axis == "roll") return QColor::fromRgba(0xFFF59E0B);
  return QColor::fromRgba(0xFF8B5CF6);
}

std::string drivingGlassesAxis(const std::vector<AxisPair>& pairs, const std::string& camera) {
  const auto it = std::find_if(pairs.begin(), pairs.end(),
                               [&](const AxisPair& pair) { return pair.first == camera; });
  return it != pairs.end() ? it->second : camera;
}

std::vector<AxisPair> withPair(std::vector<AxisPair> pairs, const std::string& camera,
                               const std::string& glasses) {
  const auto it = std::find_if(pairs.begin(), pairs.end(),
                               [&](const AxisPair& pair) { return pair.first == camera; });
  if (it != pairs.end()) {
    it->second = glasses;
  } else {
    pairs.emplace_back(camera, glasses);
  }
  return pairs;
}

double rowCentre(int row, double height) {
  const double spacing = (height - 102.0) / 2.0;
  return 34.0 * row + spacing * row + 17.0;
}

std::vector<Wire> wires(const std::vector<AxisPair>& pairs, double width, double height,
                        const std::optional<std::string>& selectedGlassesAxis) {
  std::vector<Wire> out;
  if (!(width > 0) || !(height > 0)) return out;
  const double x0 = (width - kColumnGap) / 2.0;
  const double x1 = x0 + kColumnGap;
  for (int row = 0; row < static_cast<int>(kAxes.size()); ++row) {
    const std::string& camera = kAxes[row];
    const std::string glasses = drivingGlassesAxis(pairs, camera);
    const auto from = std::find(kAxes.begin(), kAxes.end(), glasses);
    // A glasses axis with an unknown name is drawn from the yaw row, as the renderer reads it.
    const int fromRow = from != kAxes.end() ? static_cast<int>(from - kAxes.begin()) : 0;
    Wire wire;
    wire.camera = camera;
    wire.glasses = glasses;
    wire.x0 = x0;
    wire.y0 = rowCentre(fromRow, height);
    wire.x1 = x1;
    wire.y1 = rowCentre(row, height);
    wire.c1x = x0 + kColumnGap / 2.0;
    wire.c1y = wire.y0;
    wire.c2x = x1 - kColumnGap / 2.0;
    wire.c2y = wire.y1;
    wire.color = axisColor(glasses);
    wire.selected = selectedGlassesAxis && *selectedGlassesAxis == glasses;
    out.push_back(wire);
  }
  return out;
}

}  // namespace app::features::glasses
