#include "app/features/display_setup/saved_setups_controller.h"

#include <QPointer>

#include "app/services/native/native_bridge_service.h"
#include "app/services/screen_links.h"

namespace app::features::display_setup {

SavedSetupsController::SavedSetupsController(QObject* parent) : QObject(parent) { refresh(); }

void SavedSetupsController::refresh() { (void)reload(); }

QCoro::Task<void> SavedSetupsController::reload() {
  QPointer<SavedSetupsController> self(this);
  auto* api = services::screen_links::native_api();
  if (api == nullptr) co_return;
  if (!manager_) {
    auto loaded = co_await api->display_setup_manager_load();
    if (!self || !loaded) co_return;
    manager_ = *loaded;
  }
  auto all = co_await api->display_setup_manager_get_all_setups(manager_);
  if (!self) co_return;
  std::map<std::string, std::vector<common_kox::data::RenderingWindow>> fresh;
  if (all) {
    for (const auto& [name, states] : *all) {
      auto windows = co_await api->display_setup_manager_get_rendering_windows(manager_, name);
      if (!self) co_return;
      fresh[name] = windows ? *windows : std::vector<common_kox::data::RenderingWindow>{};
    }
  }
  setups_ = std::move(fresh);
  Q_EMIT changed();
}

QVariantList SavedSetupsController::setups() const {
  QVariantList rows;
  for (const auto& [name, windows] : setups_) {
    QStringList lines;
    for (const auto& w : windows) {
      lines.push_back(QStringLiteral("- %1 - %2x%3").arg(w.id).arg(w.width).arg(w.height));
    }
    const QString text = QString::fromStdString(name);
    rows.push_back(QVariantMap{
        {QStringLiteral("name"), text},
        {QStringLiteral("title"),
         services::screen_links::tr_format("arSetupMonitorsCount",
                                           {text, QString::number(windows.size())})},
        {QStringLiteral("lines"), lines.join(QLatin1Char('\n'))},
    });
  }
  return rows;
}

void SavedSetupsController::removeSetup(const QString& name) { (void)remove(name); }

QCoro::Task<void> SavedSetupsController::remove(QString name) {
  QPointer<SavedSetupsController> self(this);
  auto* api = services::screen_links::native_api();
  if (api == nullptr || !manager_) co_return;
  auto removed = co_await api->display_setup_manager_remove_setup(manager_, name.toStdString());
  // A failed deletion leaves the list as it was.
  if (self && removed) co_await reload();
}

QVariant SavedSetupsController::choice(const QString& name) const {
  auto it = setups_.find(name.toStdString());
  if (it == setups_.end()) return {};
  return QVariant::fromValue(SavedSetup{name, it->second});
}

}  // namespace app::features::display_setup
