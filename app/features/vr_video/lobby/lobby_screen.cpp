#include "app/features/vr_video/lobby/lobby_screen.h"

#include <QQmlEngine>
#include <QUrl>

#include <algorithm>
#include <array>

#include "app/core/locator.h"
#include "app/services/storage_service.h"
#include "shared/common_kox/numeric.h"

namespace app::features::vr_video::lobby {
namespace {

constexpr std::array<const char*, 5> kFilterNames{"all", "folder", "remoteServer", "savedUrls",
                                                  "recent"};

QString text_or_empty(const std::optional<QString>& text) { return text.value_or(QString()); }

QVariantMap entry_map(const VrLobbyEntry& entry) {
  return {{QStringLiteral("id"), entry.id},
          {QStringLiteral("title"), entry.title},
          {QStringLiteral("subtitle"), entry.subtitle},
          {QStringLiteral("thumbnailPath"), text_or_empty(entry.thumbnailPath)},
          {QStringLiteral("thumbnailUrl"), text_or_empty(entry.thumbnailUrl)},
          {QStringLiteral("stereo"), static_cast<int>(entry.stereo)},
          {QStringLiteral("coverage"), static_cast<int>(entry.coverage)},
          {QStringLiteral("formattedDuration"), entry.formattedDuration()},
          {QStringLiteral("formattedSize"), entry.formattedSize()},
          {QStringLiteral("watchProgress"), entry.watchProgress()}};
}

/// A dialog's answer: a local file URL or a plain path.
QString local_path(const QVariant& value) {
  const QUrl url = value.toUrl();
  if (url.isLocalFile()) return url.toLocalFile();
  return value.toString();
}

template <class Enum>
Enum clamped_index(int index) {
  return static_cast<Enum>(std::clamp(index, 0, 2));
}

}  // namespace

LobbyScreenLinks LobbyScreenLinks::fromLocator() {
  LobbyScreenLinks links;
  links.storage = core::Locator::instance().find<services::StorageService>();
  links.renderer = services::GlassesRenderer::fromLocator();
  return links;
}

VrVideoLobbyScreen::VrVideoLobbyScreen(QObject* parent) : QObject(parent) {}

VrVideoLobbyScreen::VrVideoLobbyScreen(LobbyScreenLinks links, services::native::ArDevice device,
                                       bool spatialMode, bool startFullScreen, QObject* parent)
    : QObject(parent),
      links_(std::move(links)),
      device_(std::move(device)),
      startFullScreen_(startFullScreen),
      spatialMode_(spatialMode) {
  start();
}

VrVideoLobbyScreen::~VrVideoLobbyScreen() {
  openUrl_.reset();
  serverDialog_.reset();
  // Progress and full screen first, then the renderer goes with the link.
  playback_.reset();
  link_.reset();
  state_.reset();
}

void VrVideoLobbyScreen::componentComplete() {
  if (state_) return;
  links_ = LobbyScreenLinks::fromLocator();
  // The glasses link takes the hot keys itself.
  start();
}

void VrVideoLobbyScreen::start() {
  if (links_.storage == nullptr) return;
  auto library = links_.supportFolder.isEmpty()
                     ? std::make_unique<VrVideoLibraryService>()
                     : std::make_unique<VrVideoLibraryService>(links_.supportFolder);
  state_ =
      std::make_unique<VrVideoLobbyState>(*links_.storage, std::move(library), links_.makeClient);
  playback_ = std::make_unique<VrVideoLobbyPlayback>(*links_.storage, *state_, links_.playback,
                                                     startFullScreen_);
  link_ = std::make_unique<LobbyGlassesLink>(links_.renderer, device_, links_.posePort);
  link_->attachPlayer(&playback_->controller());
  browser_.progressFor = [this](const remote::RemoteMediaNode& node) { return progressFor(node); };

  connect(state_.get(), &VrVideoLobbyState::changed, this, &VrVideoLobbyScreen::onChanged);
  connect(playback_.get(), &VrVideoLobbyPlayback::changed, this, &VrVideoLobbyScreen::onChanged);
  connect(link_.get(), &LobbyGlassesLink::changed, this, &VrVideoLobbyScreen::onChanged);
  connect(link_.get(), &LobbyGlassesLink::headPoseChanged, this,
          [this] { headPose_.set(link_->headPose()); });
  connect(playback_.get(), &VrVideoLobbyPlayback::recenterRequested, this,
          &VrVideoLobbyScreen::recenter);
  connect(&browser_, &remote::RemoteBrowserModel::playRequested, this, [this](int index) {
    const auto shown = browser_.visibleNodes();
    if (index < 0 || static_cast<std::size_t>(index) >= shown.size()) return;
    (void)playback_->playRemoteVideo(shown[static_cast<std::size_t>(index)]);
  });
  connect(&browser_, &remote::RemoteBrowserModel::qualityChosen, this,
          [this](remote::StreamQuality quality) { playback_->setStreamQuality(quality); });

  state_->loadInitialState();
  syncAxes();
  (void)link_->start();
  onChanged();
}

void VrVideoLobbyScreen::onChanged() {
  if (link_) link_->setHeadPoseFollows(spatialMode_ && !playing());
  syncBrowser();
  Q_EMIT changed();
}

void VrVideoLobbyScreen::syncBrowser() {
  if (!state_ || !playback_) return;
  browser_.setQuality(playback_->streamQuality());
  if (state_->filter() != VrLobbyFilter::remoteServer || state_->settingsOpen()) return;
  const auto& id = state_->selectedServerId();
  if (auto* client = id ? state_->client(*id) : nullptr) browser_.setClient(client);
  browser_.setSearchQuery(searchText_);
}

void VrVideoLobbyScreen::syncAxes() {
  if (state_ && link_) {
    link_->setAxes(state_->swapAxes(), state_->invertPitch(), state_->invertYaw());
  }
}

void VrVideoLobbyScreen::setDevice(const QVariant& device) {
  device_ = device.value<services::native::ArDevice>();
}

void VrVideoLobbyScreen::setSpatialMode(bool on) {
  if (on == spatialMode_) return;
  spatialMode_ = on;
  onChanged();
}

QString VrVideoLobbyScreen::filter() const {
  return state_ ? QString::fromLatin1(kFilterNames[static_cast<std::size_t>(state_->filter())])
                : QStringLiteral("all");
}

QString VrVideoLobbyScreen::selectedFolder() const {
  return state_ ? state_->selectedFolder().value_or(QString()) : QString();
}

QStringList VrVideoLobbyScreen::folders() const {
  return state_ ? state_->folders() : QStringList();
}

QString VrVideoLobbyScreen::heading() const {
  if (!state_) return {};
  return state_->settingsOpen() ? QStringLiteral("Settings") : state_->currentFilterTitle();
}

QString VrVideoLobbyScreen::headerSubtitle() const {
  // The remote panel shows servers, not the library: its count line counts what it shows.
  if (state_ && !settingsOpen() && state_->filter() == VrLobbyFilter::remoteServer) {
    const auto n = state_->remoteServers().size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" server") : QStringLiteral(" servers"));
  }
  if (!settingsOpen()) return {};
  return spatialMode_ ? QStringLiteral("IMU calibration, 3D scene field of view & panel distance")
                      : QStringLiteral("IMU calibration & head tracking axes");
}

QVariantList VrVideoLobbyScreen::entries() const {
  QVariantList rows;
  if (!state_ || playing()) {
    shownEntries_.clear();
    return rows;
  }
  shownEntries_ = state_->buildEntries();
  for (const auto& entry : shownEntries_) rows.push_back(entry_map(entry));
  return rows;
}

QString VrVideoLobbyScreen::selectedId() const {
  return state_ && state_->selectedEntry() ? state_->selectedEntry()->id : QString();
}

QVariant VrVideoLobbyScreen::selectedEntry() const {
  if (!state_ || !state_->selectedEntry()) return {};
  return entry_map(*state_->selectedEntry());
}

int VrVideoLobbyScreen::selectedStereo() const {
  return state_ ? static_cast<int>(state_->selectedStereo()) : 0;
}

int VrVideoLobbyScreen::selectedCoverage() const {
  return state_ ? static_cast<int>(state_->selectedCoverage()) : 0;
}

QString VrVideoLobbyScreen::statusText() const {
  return link_ ? link_->status().text : QStringLiteral("Mouse / Keyboard");
}

QString VrVideoLobbyScreen::statusColor() const {
  switch (link_ ? link_->status().dot : GlassesStatus::Dot::grey) {
    case GlassesStatus::Dot::green:
      return QStringLiteral("#4caf50");
    case GlassesStatus::Dot::amber:
      return QStringLiteral("#ffb300");
    case GlassesStatus::Dot::grey:
      break;
  }
  return QStringLiteral("#9e9e9e");
}

double VrVideoLobbyScreen::calibrationProgress() const {
  return link_ ? link_->tracking().calibrationProgress() : 0;
}

QVariantList VrVideoLobbyScreen::servers() const {
  QVariantList rows;
  if (!state_) return rows;
  for (const auto& server : state_->remoteServers()) {
    rows.push_back(
        QVariantMap{{QStringLiteral("id"), server.id}, {QStringLiteral("name"), server.name}});
  }
  return rows;
}

QString VrVideoLobbyScreen::selectedServerId() const {
  return state_ ? state_->selectedServerId().value_or(QString()) : QString();
}

bool VrVideoLobbyScreen::remoteBrowserShown() const {
  if (!state_ || state_->remoteServers().empty()) return false;
  const auto& id = state_->selectedServerId();
  return id && state_->client(*id) != nullptr;
}

QString VrVideoLobbyScreen::playerTitle() const {
  const auto title = playback_ ? playback_->currentTitle() : std::nullopt;
  return title && !title->isEmpty() ? *title : QStringLiteral("360° VR Video");
}

QString VrVideoLobbyScreen::qualityLabel() const {
  return playback_ ? remote::caps(playback_->streamQuality()).label : QString();
}

QStringList VrVideoLobbyScreen::videoFileFilters() {
  QStringList patterns;
  for (const QString& extension : video_extensions()) patterns << QLatin1Char('*') + extension;
  return {QStringLiteral("Video files (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

double VrVideoLobbyScreen::progressFor(const remote::RemoteMediaNode& node) const {
  const auto saved = links_.storage ? links_.storage->getVrVideoState(node.storageKey())
                                    : std::optional<nlohmann::ordered_json>();
  const std::int64_t position =
      integer_of(saved, "positionMs").value_or(node.viewOffsetMs.value_or(0));
  const std::int64_t duration =
      integer_of(saved, "durationMs").value_or(node.durationMs.value_or(0));
  if (duration < 1) return 0;
  return common_kox::unit_clamp(static_cast<double>(position) / static_cast<double>(duration));
}

const VrLobbyEntry* VrVideoLobbyScreen::entryFor(const QVariant& entry) const {
  const QString id = entry.toMap().value(QStringLiteral("id")).toString();
  const auto it = std::find_if(shownEntries_.begin(), shownEntries_.end(),
                               [&](const VrLobbyEntry& e) { return e.id == id; });
  return it == shownEntries_.end() ? nullptr : &*it;
}

void VrVideoLobbyScreen::chooseFilter(const QString& filter) {
  const auto it = std::find(kFilterNames.begin(), kFilterNames.end(), filter.toStdString());
  if (!state_ || it == kFilterNames.end()) return;
  state_->chooseFilter(static_cast<VrLobbyFilter>(it - kFilterNames.begin()));
}

void VrVideoLobbyScreen::chooseFolder(const QString& folder) {
  if (state_) state_->chooseFolder(folder);
}

void VrVideoLobbyScreen::addFolder(const QVariant& folder) {
  if (state_) (void)state_->addFolder(local_path(folder));
}

void VrVideoLobbyScreen::refresh() {
  if (state_) (void)state_->refreshLibrary();
}

void VrVideoLobbyScreen::openSettings() {
  if (state_) state_->setSettingsOpen(true);
}

void VrVideoLobbyScreen::toggleFullScreen() {
  if (playback_) playback_->toggleFullScreen();
}

void VrVideoLobbyScreen::playFile(const QVariant& file) {
  if (playback_) playback_->playPickedFile(local_path(file));
}

void VrVideoLobbyScreen::showOpenUrlDialog() {
  if (!state_ || openUrl_) return;
  OpenUrlDialogState dialog(
      state_->savedUrls(),
      [this](const QString& url) {
        links_.storage->removeVrVideoSavedUrl(url);
        state_->reloadSavedUrls();
      },
      QString(), state_->selectedStereo(), state_->selectedCoverage());
  openUrl_ = std::make_unique<OpenUrlDialogModel>(std::move(dialog));
  QQmlEngine::setObjectOwnership(openUrl_.get(), QQmlEngine::CppOwnership);
  connect(openUrl_.get(), &OpenUrlDialogModel::finished, this, [this] {
    const auto result = openUrl_ ? openUrl_->result() : std::nullopt;
    // Let go of the dialog after QML has handled its signal.
    openUrl_.release()->deleteLater();
    Q_EMIT dialogsChanged();
    if (result && playback_) playback_->playOpenUrlResult(*result);
  });
  Q_EMIT dialogsChanged();
}

void VrVideoLobbyScreen::closeOpenUrlDialog() {
  if (openUrl_) openUrl_->dismiss();
}

void VrVideoLobbyScreen::setSearchText(const QString& text) {
  if (text == searchText_) return;
  searchText_ = text;
  if (state_) state_->setSearchText(text);
}

void VrVideoLobbyScreen::selectEntry(const QVariant& entry) {
  if (const auto* found = entryFor(entry); found && state_) state_->select(*found);
}

void VrVideoLobbyScreen::playEntry(const QVariant& entry) {
  // A copy: the launch rebuilds the rows it came from.
  if (const auto* found = entryFor(entry); found && playback_) {
    const VrLobbyEntry row = *found;
    playback_->playEntry(row);
  }
}

void VrVideoLobbyScreen::setSelectedStereo(int stereo) {
  if (state_) state_->setSelectedStereo(clamped_index<StereoLayout>(stereo));
}

void VrVideoLobbyScreen::setSelectedCoverage(int coverage) {
  if (state_) state_->setSelectedCoverage(clamped_index<SphereCoverage>(coverage));
}

void VrVideoLobbyScreen::setTheaterMode(bool on) {
  if (playback_) playback_->setTheaterMode(on);
}

void VrVideoLobbyScreen::playSelected() {
  if (playback_) playback_->playSelected();
}

void VrVideoLobbyScreen::selectServer(const QString& id) {
  if (!state_ || state_->client(id) == nullptr) return;
  state_->selectServer(id);
}

void VrVideoLobbyScreen::showServerDialog() {
  if (!state_ || serverDialog_) return;
  serverDialog_ = std::make_unique<remote::RemoteServerDialogState>(
      state_->remoteServers(), [this](const QString& id) { state_->removeRemoteServer(id); },
      links_.authenticate);
  QQmlEngine::setObjectOwnership(serverDialog_.get(), QQmlEngine::CppOwnership);
  connect(serverDialog_.get(), &remote::RemoteServerDialogState::signedIn, this, [this] {
    const auto result = serverDialog_ ? serverDialog_->result() : std::nullopt;
    closeServerDialog();
    if (result && state_) state_->addRemoteServer(*result);
  });
  Q_EMIT dialogsChanged();
}

void VrVideoLobbyScreen::closeServerDialog() {
  if (!serverDialog_) return;
  serverDialog_->close();
  serverDialog_.release()->deleteLater();
  Q_EMIT dialogsChanged();
}

void VrVideoLobbyScreen::startCalibration() {
  if (link_) link_->startCalibration();
}

void VrVideoLobbyScreen::stopCalibration() {
  if (link_) link_->stopCalibration();
}

void VrVideoLobbyScreen::resetCalibration() {
  if (link_) link_->resetCalibration();
}

void VrVideoLobbyScreen::setFov(double value) {
  if (state_) state_->setLobbyFov(value);
}

void VrVideoLobbyScreen::setDistance(double value) {
  if (state_) state_->setLobbyDistance(value);
}

void VrVideoLobbyScreen::setSwapAxes(bool on) {
  if (!state_) return;
  state_->setSwapAxes(on);
  syncAxes();
}

void VrVideoLobbyScreen::setInvertPitch(bool on) {
  if (!state_) return;
  state_->setInvertPitch(on);
  syncAxes();
}

void VrVideoLobbyScreen::setInvertYaw(bool on) {
  if (!state_) return;
  state_->setInvertYaw(on);
  syncAxes();
}

void VrVideoLobbyScreen::recenter() {
  if (link_) link_->recenter();
}

void VrVideoLobbyScreen::drag(double dx, double dy) {
  if (link_ && spatialMode_ && !playing()) link_->drag(dx, dy);
}

void VrVideoLobbyScreen::exitPlayer() {
  if (playback_ && playback_->playing()) playback_->exitInlinePlayer();
}

void VrVideoLobbyScreen::saveProgress() {
  if (playback_) playback_->saveCurrentVideoProgress();
}

void VrVideoLobbyScreen::selectQuality(const QString& label) {
  if (playback_) (void)playback_->switchStreamQuality(label);
}

void VrVideoLobbyScreen::toggleTheater() {
  if (playback_) playback_->setTheaterMode(!playback_->theaterMode());
}

void VrVideoLobbyScreen::setTheaterBrightness(double value) {
  if (playback_) playback_->setTheaterBrightness(value);
}

bool VrVideoLobbyScreen::handleKey(int key, bool autoRepeat, bool textFieldFocused) {
  return playback_ && playback_->handleKey(key, autoRepeat, textFieldFocused, spatialMode_);
}

}  // namespace app::features::vr_video::lobby
