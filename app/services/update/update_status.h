#pragma once
// What the in-app update is doing, as the update screens show it.

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace app::services::update {

enum class UpdateStatusType {
  checkingForUpdate,
  updateAvailable,
  updateNotAvailable,
  updateDownloaded,
  beforeQuitForUpdate,
  error,
};

QString type_name(UpdateStatusType type);

/// The latest state of the update and its localised message.
struct UpdateStatus {
  UpdateStatusType type = UpdateStatusType::checkingForUpdate;
  QString message;

  /// "UpdateStatus(type: UpdateStatusType.<name>, message: <message>)".
  QString text() const;
};

/// One release of the update feed, as the updater reports it.
struct ReleaseItem {
  QString title;
  QString version;         // the build's version, compared to decide what is newer
  QString displayVersion;  // the version text shown to the user; may be empty
  QString description;     // the release notes, plain text
  QString link;            // the release's download page
  QString pubDate;
  QString os;
  QString url;  // the enclosure: the package itself
  std::int64_t length = 0;
  QString edSignature;  // base64 Ed25519 signature over the enclosure's exact bytes

  /// Every field by its feed name, for the log.
  QVariantMap toMap() const;
};

}  // namespace app::services::update
