#pragma once
// The list of monitors to choose the glasses' desktop from: it follows the known monitors and
// reads them again when first shown and on every refresh.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <QVariantList>

namespace app::common {

class DisplaySelectionController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QVariantList monitors READ monitors NOTIFY monitorsChanged)

 public:
  explicit DisplaySelectionController(QObject* parent = nullptr);

  /// Rows: id, friendlyName, subtitle ("2560x1440 @ 144.0Hz"), isPrimary.
  QVariantList monitors() const;

  Q_INVOKABLE void refresh();
  /// Stores the monitor with `id` as the desktop of the glasses `device`; the chosen window
  /// (a RenderingWindow) for the page's result, or none when it is gone.
  Q_INVOKABLE QVariant chooseForGlasses(const QVariant& device, qint64 id);

  void classBegin() override {}
  void componentComplete() override { refresh(); }

 Q_SIGNALS:
  void monitorsChanged();
};

}  // namespace app::common
