#pragma once
// The geometry the layout chooser draws with, for QML.

#include <QtQml/qqmlregistration.h>
#include <QMatrix4x4>
#include <QObject>
#include <QVariantList>

namespace app::features::display_setup {

/// How much nearer points grow: the transform's w gains this much per pixel of depth.
constexpr float kPreviewPerspective = 0.004f;

/// The transform of a neighbour tile of `width` × `height` turned by `radians` about its vertical
/// centre line, seen in perspective: a positive turn sends its right edge away from the viewer.
QMatrix4x4 preview_tilt(double width, double height, double radians);

class PreviewGeometry : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  /// Columns of the layout grid for the available width.
  Q_INVOKABLE int gridColumns(double width) const;
  /// The ultrawide preview's outline (see ultrawide_outline_numbers).
  Q_INVOKABLE QVariantList ultrawideOutline(double width, double height) const;
  /// See preview_tilt.
  Q_INVOKABLE QMatrix4x4 tilt(double width, double height, double radians) const {
    return preview_tilt(width, height, radians);
  }
};

}  // namespace app::features::display_setup
