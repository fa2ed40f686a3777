#include "app/core/native_core_loader.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>

#include "native_core/client/api_ids.h"

namespace app::core::startup {

BridgedNativeCoreLib::BridgedNativeCoreLib(std::string path, ApiFactory make_api)
    : path_(std::move(path)), make_api_(std::move(make_api)) {}

BridgedNativeCoreLib::~BridgedNativeCoreLib() {
  api_.reset();
  if (client_) client_->shut_down();
}

std::string BridgedNativeCoreLib::default_path() {
  if (const char* chosen = std::getenv("ORVELXR_NATIVE_CORE"); chosen != nullptr && *chosen) {
    return chosen;
  }
  const QDir program(QCoreApplication::applicationDirPath());
  return QDir::cleanPath(program.filePath(QStringLiteral("../lib/libnative_core.so")))
      .toStdString();
}

QCoro::Task<tl::expected<void, QString>> BridgedNativeCoreLib::init() {
  if (client_) {
    co_return tl::unexpected(QStringLiteral("the native bridge must not be initialised twice"));
  }
  auto client = native_core::client::BridgeClient::open(path_);
  if (!client) {
    co_return tl::unexpected(
        QStringLiteral("cannot load native_core from %1: %2")
            .arg(QString::fromStdString(path_), QString::fromStdString(client.error())));
  }
  client_ = std::move(*client);
  auto ready = client_->call(native_core::client::api_ids::kInitApp, client_->args());
  if (!ready) co_return tl::unexpected(QString::fromStdString(ready.error()));
  if (!ready->is_unit_success()) {
    co_return tl::unexpected(QStringLiteral("native_core did not start: %1")
                                 .arg(QString::fromStdString(ready->describe())));
  }
  api_ = make_api_(*client_);
  co_return tl::expected<void, QString>{};
}

}  // namespace app::core::startup
