#include "app/features/vr_video/remote/remote_browser_model.h"

#include "app/features/vr_video/lobby/lobby_entries.h"

namespace app::features::vr_video::remote {

RemoteBrowserModel::RemoteBrowserModel(QObject* parent) : QObject(parent) {}

RemoteBrowserModel::~RemoteBrowserModel() { *alive_ = false; }

void RemoteBrowserModel::setClient(RemoteMediaClient* client) {
  const QString id = client ? client->config().id : QString();
  const bool first = !shown_;
  shown_ = true;
  client_ = client;
  if (!first && id == serverId_) return;
  serverId_ = id;
  path_.clear();
  loadCurrentLevel();
}

void RemoteBrowserModel::setSearchQuery(const QString& query) {
  if (query == search_) return;
  search_ = query;
  if (!path_.empty()) {
    loadCurrentLevel();
  } else {
    Q_EMIT changed();
  }
}

QCoro::Task<void> RemoteBrowserModel::loadCurrentLevel() {
  loading_ = true;
  error_.reset();
  const unsigned generation = ++generation_;
  Q_EMIT changed();
  if (client_ == nullptr) co_return;
  const std::weak_ptr<bool> alive = alive_;
  RemoteResult<RemoteNodes> result;
  if (path_.empty()) {
    result = co_await client_->getLibraries();
  } else {
    QString parent = path_.back().id;
    QString search = search_;
    result = co_await client_->getChildren(std::move(parent), std::move(search));
  }
  // Off screen, or a newer load started meanwhile: this result is stale.
  if (alive.expired() || generation != generation_) co_return;
  if (result) {
    nodes_ = std::move(*result);
  } else {
    error_ = result.error().message;
  }
  loading_ = false;
  Q_EMIT changed();
}

void RemoteBrowserModel::openFolder(const RemoteMediaNode& folder) {
  path_.push_back({folder.id, folder.title});
  loadCurrentLevel();
}

void RemoteBrowserModel::navigateToBreadcrumb(int index) {
  if (index < 0) {
    if (path_.empty()) return;
    path_.clear();
  } else {
    if (path_.size() <= static_cast<std::size_t>(index) + 1) return;
    path_.resize(static_cast<std::size_t>(index) + 1);
  }
  loadCurrentLevel();
}

std::vector<RemoteMediaNode> RemoteBrowserModel::visibleNodes() const {
  const QString query = search_.trimmed().toLower();
  if (!path_.empty() || query.isEmpty()) return nodes_;
  std::vector<RemoteMediaNode> shown;
  for (const auto& node : nodes_) {
    if (node.title.toLower().contains(query)) shown.push_back(node);
  }
  return shown;
}

QString RemoteBrowserModel::panelText() const {
  if (loading_) return QStringLiteral("Loading from server...");
  if (error_) return *error_;
  if (visibleNodes().empty()) {
    return path_.empty() ? QStringLiteral("No video libraries found on this server")
                         : QStringLiteral("No videos in this folder");
  }
  return {};
}

QVariantList RemoteBrowserModel::cards() const {
  QVariantList out;
  for (const auto& node : visibleNodes()) {
    QString coverage = node.sphereCoverage == SphereCoverage::full   ? QStringLiteral("360°")
                       : node.sphereCoverage == SphereCoverage::half ? QStringLiteral("180°")
                                                                     : QStringLiteral("2D Flat");
    const double progress = progressFor && !node.isFolder ? progressFor(node) : 0.0;
    out.push_back(QVariantMap{{QStringLiteral("title"), node.title},
                              {QStringLiteral("folder"), node.isFolder},
                              {QStringLiteral("thumbnail"), node.thumbnailUrl.value_or(QString())},
                              {QStringLiteral("coverage"), coverage},
                              {QStringLiteral("sbs"), node.stereoLayout == StereoLayout::leftRight},
                              {QStringLiteral("duration"), formattedDuration(node.durationMs)},
                              {QStringLiteral("progress"), progress > 0.01 ? progress : 0.0}});
  }
  return out;
}

QVariantList RemoteBrowserModel::crumbs() const {
  QVariantList out;
  for (const auto& crumb : path_) out.push_back(crumb.title);
  return out;
}

void RemoteBrowserModel::setQuality(StreamQuality quality) {
  quality_ = quality;
  Q_EMIT changed();
}

void RemoteBrowserModel::chooseQuality(const QString& label) {
  if (const auto quality = streamQualityFromLabel(label)) Q_EMIT qualityChosen(*quality);
}

void RemoteBrowserModel::openCard(int index) {
  const auto shown = visibleNodes();
  if (index < 0 || static_cast<std::size_t>(index) >= shown.size()) return;
  if (shown[static_cast<std::size_t>(index)].isFolder) {
    openFolder(shown[static_cast<std::size_t>(index)]);
  } else {
    Q_EMIT playRequested(index);
  }
}

int RemoteBrowserModel::columnsFor(double width) {
  if (width >= 1100) return 4;
  if (width >= 760) return 3;
  if (width >= 460) return 2;
  return 1;
}

QString RemoteBrowserModel::formattedDuration(std::optional<std::int64_t> ms) {
  return lobby::format_duration(ms);
}

}  // namespace app::features::vr_video::remote
