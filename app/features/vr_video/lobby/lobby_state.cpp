#include "app/features/vr_video/lobby/lobby_state.h"

#include <exception>

#include "app/features/vr_video/lobby/log.h"
#include "app/services/storage_service.h"

namespace app::features::vr_video::lobby {

VrVideoLobbyState::VrVideoLobbyState(services::StorageService& storage,
                                     std::unique_ptr<VrVideoLibraryService> library,
                                     ClientMaker makeClient, QObject* parent)
    : QObject(parent),
      storage_(storage),
      library_(std::move(library)),
      makeClient_(makeClient ? std::move(makeClient) : [](const remote::RemoteServerConfig& c) {
        return remote::RemoteMediaClientFactory::create(c);
      }) {}

VrVideoLobbyState::~VrVideoLobbyState() {
  *alive_ = false;
  if (library_) library_->dispose();
}

VideoStateLookup VrVideoLobbyState::stateLookup() const {
  // One read of the stored states serves every row of a list.
  auto states = std::make_shared<const nlohmann::ordered_json>(storage_.vrVideoStates());
  return [states](const QString& key) -> std::optional<nlohmann::ordered_json> {
    const auto it = states->find(key.toStdString());
    if (it == states->end() || !it->is_object()) return std::nullopt;
    return *it;
  };
}

void VrVideoLobbyState::loadInitialState() {
  swapAxes_ = storage_.vrVideoSwapAxes();
  invertPitch_ = storage_.vrVideoInvertPitch();
  invertYaw_ = storage_.vrVideoInvertYaw();
  lobbyFov_ = storage_.vrVideoLobbyFov();
  lobbyDistance_ = storage_.vrVideoLobbyDistance();
  folders_ = storage_.vrVideoFolders();
  recentKeys_ = storage_.vrVideoRecentList();
  savedUrls_ = storage_.vrVideoSavedUrls();
  readServers();
  remoteClients_.clear();
  for (const auto& server : remoteServers_) remoteClients_[server.id] = makeClient_(server);
  if (!remoteServers_.empty()) selectedServerId_ = remoteServers_.front().id;
  Q_EMIT changed();
  refreshLibrary();
}

void VrVideoLobbyState::readServers() {
  remoteServers_.clear();
  for (const auto& stored : storage_.vrVideoRemoteServers()) {
    auto config = remote::RemoteServerConfig::fromJson(stored);
    if (!config || config->id.isEmpty() || config->baseUrl.isEmpty()) continue;
    remoteServers_.push_back(std::move(*config));
  }
}

QCoro::Task<void> VrVideoLobbyState::refreshLibrary() {
  if (scanning_) co_return;
  scanning_ = true;
  Q_EMIT changed();
  const std::weak_ptr<bool> alive = alive_;
  const QStringList scanned = folders_;
  std::optional<std::vector<VrVideoItem>> items;
  try {
    QStringList folders = scanned;
    items = co_await library_->scanFolders(std::move(folders));
  } catch (const std::exception& error) {
    log()->debug(QStringLiteral("[VrVideoLobbyView] Library scan failed: ") +
                 QString::fromUtf8(error.what()));
  }
  if (alive.expired() || !*alive.lock()) co_return;
  scanning_ = false;
  if (items) {
    libraryItems_ = std::move(*items);
    if (!selectedEntry_) {
      const auto entries = buildEntries();
      if (!entries.empty()) syncSelection(entries.front());
    }
  }
  Q_EMIT changed();
  // A folder added while this scan ran was not walked by it.
  if (folders_ != scanned) co_await refreshLibrary();
}

std::vector<VrLobbyEntry> VrVideoLobbyState::buildEntries() const {
  const LobbySources sources{libraryItems_, recentKeys_, savedUrls_, stateLookup()};
  return lobby::buildEntries(sources, {filter_, selectedFolder_, searchText_});
}

void VrVideoLobbyState::applyFormatOf(const VrLobbyEntry& entry) {
  const SelectionFormat format = syncSelectionFormat(entry, stateLookup());
  selectedStereo_ = format.stereo;
  selectedCoverage_ = format.coverage;
}

void VrVideoLobbyState::syncSelection(const VrLobbyEntry& entry) {
  selectedEntry_ = entry;
  applyFormatOf(entry);
}

void VrVideoLobbyState::select(const VrLobbyEntry& entry) {
  syncSelection(entry);
  Q_EMIT changed();
}

void VrVideoLobbyState::takeFormatOf(const VrLobbyEntry& entry) {
  applyFormatOf(entry);
  Q_EMIT changed();
}

void VrVideoLobbyState::setSelectedStereo(StereoLayout stereo) {
  selectedStereo_ = stereo;
  Q_EMIT changed();
}

void VrVideoLobbyState::setSelectedCoverage(SphereCoverage coverage) {
  selectedCoverage_ = coverage;
  Q_EMIT changed();
}

void VrVideoLobbyState::reloadRecentKeys() {
  recentKeys_ = storage_.vrVideoRecentList();
  Q_EMIT changed();
}

void VrVideoLobbyState::reloadSavedUrls() {
  savedUrls_ = storage_.vrVideoSavedUrls();
  Q_EMIT changed();
}

void VrVideoLobbyState::chooseFilter(VrLobbyFilter filter) {
  settingsOpen_ = false;
  filter_ = filter;
  selectedFolder_.reset();
  Q_EMIT changed();
}

void VrVideoLobbyState::chooseFolder(const QString& folder) {
  settingsOpen_ = false;
  filter_ = VrLobbyFilter::folder;
  selectedFolder_ = folder;
  Q_EMIT changed();
}

void VrVideoLobbyState::setSearchText(const QString& text) {
  searchText_ = text;
  Q_EMIT changed();
}

void VrVideoLobbyState::setSettingsOpen(bool open) {
  settingsOpen_ = open;
  Q_EMIT changed();
}

QCoro::Task<void> VrVideoLobbyState::addFolder(QString path) {
  if (path.isEmpty()) co_return;
  storage_.addVrVideoFolder(path);
  folders_ = storage_.vrVideoFolders();
  filter_ = VrLobbyFilter::folder;
  selectedFolder_ = path;
  Q_EMIT changed();
  co_await refreshLibrary();
}

void VrVideoLobbyState::addRemoteServer(const remote::RemoteServerConfig& config) {
  storage_.saveVrVideoRemoteServer(config.toJson());
  readServers();
  remoteClients_[config.id] = makeClient_(config);
  filter_ = VrLobbyFilter::remoteServer;
  selectedServerId_ = config.id;
  Q_EMIT changed();
}

void VrVideoLobbyState::removeRemoteServer(const QString& id) {
  storage_.removeVrVideoRemoteServer(id.toStdString());
  readServers();
  remoteClients_.erase(id);
  if (selectedServerId_ == id) {
    selectedServerId_ =
        remoteServers_.empty() ? std::nullopt : std::optional<QString>(remoteServers_.front().id);
  }
  Q_EMIT changed();
}

void VrVideoLobbyState::selectServer(const QString& id) {
  selectedServerId_ = id;
  Q_EMIT changed();
}

void VrVideoLobbyState::setLobbyFov(double degrees) {
  lobbyFov_ = degrees;
  storage_.setVrVideoLobbyFov(degrees);
  Q_EMIT changed();
}

void VrVideoLobbyState::setLobbyDistance(double distance) {
  lobbyDistance_ = distance;
  storage_.setVrVideoLobbyDistance(distance);
  Q_EMIT changed();
}

void VrVideoLobbyState::setSwapAxes(bool on) {
  swapAxes_ = on;
  storage_.setVrVideoSwapAxes(on);
  Q_EMIT changed();
}

void VrVideoLobbyState::setInvertPitch(bool on) {
  invertPitch_ = on;
  storage_.setVrVideoInvertPitch(on);
  Q_EMIT changed();
}

void VrVideoLobbyState::setInvertYaw(bool on) {
  invertYaw_ = on;
  storage_.setVrVideoInvertYaw(on);
  Q_EMIT changed();
}

remote::RemoteMediaClient* VrVideoLobbyState::client(const QString& serverId) const {
  const auto it = remoteClients_.find(serverId);
  return it == remoteClients_.end() ? nullptr : it->second.get();
}

}  // namespace app::features::vr_video::lobby
