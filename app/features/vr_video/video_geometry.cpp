#include "app/features/vr_video/video_geometry.h"

#include <QByteArray>

#include <cstring>
#include <numbers>

namespace app::features::vr_video {

VideoGeometry::VideoGeometry(QQuick3DObject* parent) : QQuick3DGeometry(parent) { rebuild(); }

void VideoGeometry::setShape(const QString& shape) {
  if (shape == shape_) return;
  shape_ = shape;
  rebuild();
}

void VideoGeometry::setQuadWidth(double w) {
  if (w == width_) return;
  width_ = w;
  if (shape_ != QLatin1String("sphere")) rebuild();
}

void VideoGeometry::setQuadHeight(double h) {
  if (h == height_) return;
  height_ = h;
  if (shape_ != QLatin1String("sphere")) rebuild();
}

void VideoGeometry::setDepth(double z) {
  if (z == depth_) return;
  depth_ = z;
  if (shape_ != QLatin1String("sphere")) rebuild();
}

void VideoGeometry::setSpan(double degrees) {
  if (degrees == span_) return;
  span_ = degrees;
  if (shape_ == QLatin1String("sphere")) rebuild();
}

void VideoGeometry::rebuild() {
  const bool sphere = shape_ == QLatin1String("sphere");
  const MeshData mesh =
      sphere ? sphere_mesh(span_ * std::numbers::pi / 180.0) : quad_mesh(width_, height_, depth_);
  constexpr int kFloats = 8;
  QByteArray vertices(int(mesh.vertexCount() * kFloats * sizeof(float)), Qt::Uninitialized);
  auto* out = reinterpret_cast<float*>(vertices.data());
  QVector3D low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
  for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
    const QVector3D p(mesh.positions[v * 3], mesh.positions[v * 3 + 1], mesh.positions[v * 3 + 2]);
    low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
    high =
        QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
    std::memcpy(out, &mesh.positions[v * 3], 3 * sizeof(float));
    std::memcpy(out + 3, &mesh.normals[v * 3], 3 * sizeof(float));
    std::memcpy(out + 6, &mesh.uvs[v * 2], 2 * sizeof(float));
    out += kFloats;
  }
  QByteArray indices(reinterpret_cast<const char*>(mesh.indices.data()),
                     int(mesh.indices.size() * sizeof(std::uint32_t)));
  clear();
  setStride(kFloats * sizeof(float));
  setPrimitiveType(PrimitiveType::Triangles);
  addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
  addAttribute(Attribute::NormalSemantic, 3 * sizeof(float), Attribute::F32Type);
  addAttribute(Attribute::TexCoord0Semantic, 6 * sizeof(float), Attribute::F32Type);
  addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
  setVertexData(vertices);
  setIndexData(indices);
  setBounds(low, high);
  ++builds_;
  update();
  Q_EMIT changed();
}

}  // namespace app::features::vr_video
