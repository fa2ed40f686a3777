#include "app/services/update/update_status.h"

namespace app::services::update {

QString type_name(UpdateStatusType type) {
  switch (type) {
    case UpdateStatusType::checkingForUpdate:
      return QStringLiteral("checkingForUpdate");
    case UpdateStatusType::updateAvailable:
      return QStringLiteral("updateAvailable");
    case UpdateStatusType::updateNotAvailable:
      return QStringLiteral("updateNotAvailable");
    case UpdateStatusType::updateDownloaded:
      return QStringLiteral("updateDownloaded");
    case UpdateStatusType::beforeQuitForUpdate:
      return QStringLiteral("beforeQuitForUpdate");
    case UpdateStatusType::error:
      return QStringLiteral("error");
  }
  return {};
}

QString UpdateStatus::text() const {
  return QStringLiteral("UpdateStatus(type: UpdateStatusType.%1, message: %2)")
      .arg(type_name(type), message);
}

QVariantMap ReleaseItem::toMap() const {
  return {{QStringLiteral("title"), title},
          {QStringLiteral("version"), version},
          {QStringLiteral("displayVersionString"), displayVersion},
          {QStringLiteral("itemDescription"), description},
          {QStringLiteral("link"), link},
          {QStringLiteral("pubDate"), pubDate},
          {QStringLiteral("os"), os},
          {QStringLiteral("fileURL"), url},
          {QStringLiteral("contentLength"), QVariant::fromValue<qlonglong>(length)},
          {QStringLiteral("edSignature"), edSignature}};
}

}  // namespace app::services::update
