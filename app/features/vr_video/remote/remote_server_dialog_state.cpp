#include "app/features/vr_video/remote/remote_server_dialog_state.h"

namespace app::features::vr_video::remote {

RemoteServerDialogState::RemoteServerDialogState(std::vector<RemoteServerConfig> servers,
                                                 std::function<void(const QString&)> onRemove,
                                                 Authenticate authenticate, QObject* parent)
    : QObject(parent),
      servers_(std::move(servers)),
      onRemove_(std::move(onRemove)),
      authenticate_(authenticate ? std::move(authenticate)
                                 : [](RemoteSourceType type, QString url, QString user,
                                      QString password, QString token) {
                                     return RemoteMediaClientFactory::authenticate(
                                         type, std::move(url), std::move(user), std::move(password),
                                         std::move(token));
                                   }) {}

RemoteServerDialogState::~RemoteServerDialogState() { *alive_ = false; }

QCoro::Task<std::optional<RemoteServerConfig>> RemoteServerDialogState::connect() {
  QString url = serverUrl.trimmed();
  QString user = username.trimmed();
  QString pass = password;
  QString tok = token.trimmed();
  const auto refuse = [this](const char* message) {
    error_ = QString::fromUtf8(message);
    Q_EMIT changed();
  };
  if (url.isEmpty()) {
    refuse("Please enter a server URL");
    co_return std::nullopt;
  }
  if (type == RemoteSourceType::jellyfin && user.isEmpty()) {
    refuse("Please enter a username");
    co_return std::nullopt;
  }
  if (type == RemoteSourceType::plex && tok.isEmpty()) {
    refuse("Please enter your X-Plex-Token");
    co_return std::nullopt;
  }
  connecting_ = true;
  error_.reset();
  Q_EMIT changed();
  const std::weak_ptr<bool> alive = alive_;
  auto signing_in =
      authenticate_(type, std::move(url), std::move(user), std::move(pass), std::move(tok));
  auto result = co_await std::move(signing_in);
  if (alive.expired() || closed_) co_return std::nullopt;
  connecting_ = false;
  if (!result) {
    error_ = result.error().message;
    Q_EMIT changed();
    co_return std::nullopt;
  }
  Q_EMIT changed();
  co_return std::move(*result);
}

void RemoteServerDialogState::close() { closed_ = true; }

void RemoteServerDialogState::disconnectServer(const QString& id) {
  if (onRemove_) onRemove_(id);
  std::erase_if(servers_, [&](const RemoteServerConfig& server) { return server.id == id; });
  Q_EMIT changed();
}

void RemoteServerDialogState::setKindIndex(int index) {
  type = index == 1 ? RemoteSourceType::plex : RemoteSourceType::jellyfin;
  Q_EMIT changed();
}

QVariantList RemoteServerDialogState::serverRows() const {
  QVariantList rows;
  for (const auto& server : servers_) {
    rows.push_back(QVariantMap{
        {QStringLiteral("id"), server.id},
        {QStringLiteral("name"), server.name},
        {QStringLiteral("kind"), label(server.type)},
        {QStringLiteral("detail"), server.username + QStringLiteral(" • ") + server.baseUrl}});
  }
  return rows;
}

void RemoteServerDialogState::submit() {
  [](RemoteServerDialogState* self, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
    auto config = co_await self->connect();
    if (alive.expired() || !config) co_return;
    self->result_ = std::move(config);
    Q_EMIT self->signedIn();
  }(this, alive_);
}

QString RemoteServerDialogState::urlHint() const {
  return QStringLiteral("http://192.168.1.10:%1")
      .arg(type == RemoteSourceType::plex ? 32400 : 8096);
}

}  // namespace app::features::vr_video::remote
