#pragma once
// The state of the media-server dialog: the kind and the four fields, their checks before a
// sign-in, the sign-in itself, the list of saved servers and their removal.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/features/vr_video/remote/remote_media_client.h"

namespace app::features::vr_video::remote {

class RemoteServerDialogState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the lobby")
  Q_PROPERTY(int kindIndex READ kindIndex WRITE setKindIndex NOTIFY changed)
  Q_PROPERTY(QString serverUrl MEMBER serverUrl NOTIFY changed)
  Q_PROPERTY(QString username MEMBER username NOTIFY changed)
  Q_PROPERTY(QString password MEMBER password NOTIFY changed)
  Q_PROPERTY(QString token MEMBER token NOTIFY changed)
  Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(QVariantList serverRows READ serverRows NOTIFY changed)
  Q_PROPERTY(QString urlHint READ urlHint NOTIFY changed)

 public:
  using Authenticate = std::function<QCoro::Task<RemoteResult<RemoteServerConfig>>(
      RemoteSourceType, QString, QString, QString, QString)>;

  RemoteServerDialogState(std::vector<RemoteServerConfig> servers,
                          std::function<void(const QString&)> onRemove,
                          Authenticate authenticate = {}, QObject* parent = nullptr);
  ~RemoteServerDialogState() override;

  RemoteSourceType type = RemoteSourceType::jellyfin;
  QString serverUrl;
  QString username;
  QString password;
  QString token;

  /// Checks the fields and signs in; the config on success, none when a check or the sign-in
  /// failed (the error tells which) or the dialog closed meanwhile.
  QCoro::Task<std::optional<RemoteServerConfig>> connect();
  /// Closing drops a sign-in still running.
  void close();
  void disconnectServer(const QString& id);

  bool connecting() const { return connecting_; }
  const std::optional<QString>& error() const { return error_; }
  const std::vector<RemoteServerConfig>& servers() const { return servers_; }
  /// The config of the last successful `submit`.
  const std::optional<RemoteServerConfig>& result() const { return result_; }
  /// "http://192.168.1.10:8096" for Jellyfin, port 32400 for Plex.
  QString urlHint() const;

  // For the screen: the kind as its index (0 Jellyfin, 1 Plex), the rows of the saved servers.
  int kindIndex() const { return static_cast<int>(type); }
  void setKindIndex(int index);
  QString errorText() const { return error_.value_or(QString()); }
  QVariantList serverRows() const;
  /// Runs `connect`; `signedIn` tells the config's arrival.
  Q_INVOKABLE void submit();
  Q_INVOKABLE void removeServer(const QString& id) { disconnectServer(id); }
  Q_INVOKABLE void cancel() { close(); }

 Q_SIGNALS:
  void changed();
  void signedIn();

 private:
  std::vector<RemoteServerConfig> servers_;
  std::function<void(const QString&)> onRemove_;
  Authenticate authenticate_;
  bool connecting_ = false;
  bool closed_ = false;
  std::optional<QString> error_;
  std::optional<RemoteServerConfig> result_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app::features::vr_video::remote
