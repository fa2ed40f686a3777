#pragma once
// The saved display setups page: the setups saved from the AR space's own menu, each with its
// windows; one tap chooses a setup, the red button deletes one. The setup store is loaded once
// per page and released with it.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <map>
#include <string>
#include <vector>

#include "app/services/native/native_core_api.h"

namespace app::features::display_setup {

/// A saved setup as the advanced setup launches it.
struct SavedSetup {
  QString name;
  std::vector<common_kox::data::RenderingWindow> windows;
  bool operator==(const SavedSetup&) const = default;
};

class SavedSetupsController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QVariantList setups READ setups NOTIFY changed)

 public:
  explicit SavedSetupsController(QObject* parent = nullptr);

  bool loading() const { return !manager_; }
  /// One row per setup: name, title ("Home (2 monitors)"), lines ("- 3 - 1920x1080" …).
  QVariantList setups() const;

  Q_INVOKABLE void refresh();
  Q_INVOKABLE void removeSetup(const QString& name);
  /// The setup named `name` for the page's result (a SavedSetup).
  Q_INVOKABLE QVariant choice(const QString& name) const;

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<void> reload();
  QCoro::Task<void> remove(QString name);

  services::native::DisplaySetupManagerHandle manager_;
  std::map<std::string, std::vector<common_kox::data::RenderingWindow>> setups_;
};

}  // namespace app::features::display_setup
