#pragma once
// The spatial lobby's geometry: three flat panels standing in a virtual room around the viewer,
// drawn in perspective for the head pose. No 3D scene is rendered: each panel is a 2D item drawn
// through a 4×4 transform about the stage's centre (and hit-tested through its inverse).

#include <array>
#include <cmath>

#include "app/features/vr_video/lobby/head_tracking.h"

namespace app::features::vr_video::lobby {

using Vec3 = std::array<float, 3>;

/// The head's axes in the room frame (x right, y up, z forward at rest).
struct VrHeadBasis {
  Vec3 right{1, 0, 0};
  Vec3 up{0, 1, 0};
  Vec3 forward{0, 0, 1};

  /// Degrees; the pitch is held within ±85°.
  static VrHeadBasis fromEuler(double yaw, double pitch, double roll);
};

/// Where one panel stands: its centre, its unit horizontal axis and its width (rows run down).
struct StagePanel {
  Vec3 centre{0, 0, 0};
  Vec3 axis{1, 0, 0};
  double width = 0;
};

/// The layout of a stage of `width` × `height` logical pixels, redone only when the stage's size or
/// the lobby's settings change.
struct StageLayout {
  double scale = 1;        // s
  double panelHeight = 0;  // P
  double focalLength = 0;  // f
  double depth = 0;        // Z, the centre panel's
  double nearLimit = 0;    // n
  StagePanel left, centre, right;

  static StageLayout of(double width, double height, double fieldOfView, double distance);
};

/// A panel as drawn for one pose: hidden, or drawn through `rows` (row-major, applied to
/// (u, v, 0, 1) with u right and v down from the panel's centre, then divided by the fourth).
struct WorldPanel {
  bool visible = false;
  std::array<std::array<double, 4>, 4> rows{
      {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

  /// Where the panel point (u, v) is drawn, from the stage's centre.
  std::array<double, 2> project(double u, double v) const;
};

/// A panel for the head basis: hidden when any corner is nearer than the near limit (or NaN).
WorldPanel buildWorldPanel(const StagePanel& panel, const VrHeadBasis& basis, double focalLength,
                           double panelHeight, double nearLimit);

/// The three panels for `pose`, in painting order: left, right, centre (the centre on top).
std::array<WorldPanel, 3> buildStage(const StageLayout& layout, const VrLobbyHeadPose& pose);

}  // namespace app::features::vr_video::lobby
