#pragma once
// The geometry the layout chooser draws with, for QML.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

namespace app::features::display_setup {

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
};

}  // namespace app::features::display_setup
