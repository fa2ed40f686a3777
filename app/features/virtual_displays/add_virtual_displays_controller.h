#pragma once
// The page that adds one virtual monitor: a size from the offered ones, an orientation and a
// refresh rate; every monitor made here gets the page's default name.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

#include "app/services/native/native_core_api.h"

namespace app::features::virtual_displays {

class AddVirtualDisplaysController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString defaultName READ defaultName CONSTANT)
  Q_PROPERTY(bool hasResolution READ hasResolution NOTIFY changed)
  Q_PROPERTY(bool isVertical READ isVertical WRITE setVertical NOTIFY changed)
  Q_PROPERTY(int refreshRate READ refreshRate NOTIFY changed)
  Q_PROPERTY(QVariantList refreshRates READ refreshRates NOTIFY changed)
  Q_PROPERTY(QStringList refreshRateLabels READ refreshRateLabels NOTIFY changed)
  Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)

 public:
  explicit AddVirtualDisplaysController(QObject* parent = nullptr);

  QString defaultName() const { return defaultName_; }
  bool hasResolution() const { return resolution_.has_value(); }
  bool isVertical() const { return vertical_; }
  void setVertical(bool vertical);
  int refreshRate() const { return static_cast<int>(refreshRate_); }
  QVariantList refreshRates() const;
  QStringList refreshRateLabels() const;
  /// "Display size: 1440x2560"; empty without a resolution.
  QString sizeText() const;
  /// The display that `addDisplay` asks for, none without a resolution.
  std::optional<services::native::VirtualDisplayConfig> config() const;

  /// The picker's report: an index into the offered sizes.
  Q_INVOKABLE void setResolution(int index);
  Q_INVOKABLE void setRefreshRate(int rate);
  Q_INVOKABLE void addDisplay();

 Q_SIGNALS:
  void changed();
  /// The display was added: the page closes.
  void added();

 private:
  QCoro::Task<void> add(services::native::VirtualDisplayConfig config);

  QString defaultName_;
  std::optional<int> resolution_;
  std::uint32_t refreshRate_ = 60;
  bool vertical_ = false;
};

}  // namespace app::features::virtual_displays
