#pragma once
// The scene video's pure geometry: the sphere and quad meshes the video is shown on, the size
// of a screen for a video aspect, the eye's part of a stereo frame, the texture size and the
// camera that follows the viewing direction.

#include <QQuaternion>
#include <QSize>
#include <QSizeF>
#include <QVector2D>
#include <QVector3D>

#include <cstdint>
#include <vector>

#include "app/features/vr_video/vr_types.h"

namespace app::features::vr_video {

/// Positions, normals and texture coordinates as 32-bit floats; three indices per triangle.
struct MeshData {
  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<float> uvs;
  std::vector<std::uint32_t> indices;

  std::size_t vertexCount() const { return positions.size() / 3; }
  std::size_t triangleCount() const { return indices.size() / 3; }
};

inline constexpr double kSphereRadius = 50.0;
/// The largest texture the scene video copies frames into.
inline constexpr QSize kSceneTextureLimit{1920, 1080};

/// A sphere of radius 50 seen from inside, spanning `longitudeSpan` radians around +Z (the
/// frame's centre); 96 columns beyond π, else 48; 48 rows.
MeshData sphere_mesh(double longitudeSpan);
/// A quad of `width` x `height` at depth `z`, facing -Z.
MeshData quad_mesh(double width, double height, double z);

/// One eye's width / height of a `video` of `layout`; 16:9 while the size is unknown.
double eye_aspect(QSize video, StereoLayout layout);
/// A screen at most 12 wide and 5 high for an eye aspect.
QSizeF screen_size(double aspect);

/// The texture offset and scale that show the left eye's part of the frame.
struct EyeTransform {
  QVector2D offset;
  QVector2D scale;
};
EyeTransform left_eye_transform(StereoLayout layout);

/// The video's size scaled down to fit 1920 x 1080 (never up), each side at least 1.
QSize scene_texture_size(QSize video);

struct SceneCamera {
  QVector3D forward;
  QVector3D up;
  double verticalFov = 0.0;  // degrees
  /// The rotation that turns a Qt Quick 3D camera (looking down -Z, +Y up) onto forward and up.
  QQuaternion rotation() const;
};
/// The camera for a fused viewing direction: yaw turned by `yawOffset` (the seat faces the
/// screen at 180°), pitch within ±89°, roll about the forward axis; `viewAspect` 16:9 when not
/// above 0.
SceneCamera scene_camera(const ImuOrientation& fused, double fov, double viewAspect,
                         double yawOffset = 180.0);

}  // namespace app::features::vr_video
