#pragma once
// The scene video's meshes for Qt Quick 3D: a flat screen fitted to an aspect, or the sphere
// of a 360° or 180° video.

#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/qquick3dgeometry.h>

#include "app/features/vr_video/scene_geometry.h"

namespace app::features::vr_video {

class VideoGeometry : public QQuick3DGeometry {
  Q_OBJECT
  QML_ELEMENT
  /// "quad" or "sphere".
  Q_PROPERTY(QString shape READ shape WRITE setShape NOTIFY changed)
  Q_PROPERTY(double quadWidth READ quadWidth WRITE setQuadWidth NOTIFY changed)
  Q_PROPERTY(double quadHeight READ quadHeight WRITE setQuadHeight NOTIFY changed)
  Q_PROPERTY(double depth READ depth WRITE setDepth NOTIFY changed)
  /// Degrees of longitude the sphere spans.
  Q_PROPERTY(double span READ span WRITE setSpan NOTIFY changed)

 public:
  explicit VideoGeometry(QQuick3DObject* parent = nullptr);

  QString shape() const { return shape_; }
  void setShape(const QString& shape);
  double quadWidth() const { return width_; }
  void setQuadWidth(double w);
  double quadHeight() const { return height_; }
  void setQuadHeight(double h);
  double depth() const { return depth_; }
  void setDepth(double z);
  double span() const { return span_; }
  void setSpan(double degrees);

  /// How many times the mesh was built (a test sees that an unchanged input builds nothing).
  int builds() const { return builds_; }

 Q_SIGNALS:
  void changed();

 private:
  void rebuild();

  QString shape_ = QStringLiteral("quad");
  double width_ = 6.0;
  double height_ = 6.0 * 9 / 16;
  double depth_ = 0.0;
  double span_ = 360.0;
  int builds_ = 0;
};

}  // namespace app::features::vr_video
