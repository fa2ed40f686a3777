#include "app/features/game_mode/gaming_mode_controller.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>

#include "app/core/locator.h"
#include "app/core/router.h"
#include "app/features/game_mode/endpoint_validation.h"
#include "app/features/game_mode/log.h"
#include "app/services/file_service.h"
#include "app/services/localized_text.h"
#include "app/services/native/native_bridge_service.h"

namespace app::features::game_mode {
namespace {

using services::localized;

QVariantMap endpoint_map(const services::NetworkProtocolConfig& config) {
  return {{QStringLiteral("host"), config.host},
          {QStringLiteral("port"), QVariant::fromValue(config.port)}};
}

QString endpoint_text(const services::NetworkProtocolConfig& config) {
  return config.host + QLatin1Char(':') + QString::number(config.port);
}

// One network access for the driver's downloads, so that its connections are reused.
QNetworkAccessManager& app_network() {
  return core::Locator::instance().get_or_add<QNetworkAccessManager>(
      QStringLiteral("QNetworkAccessManager"),
      [] { return std::make_unique<QNetworkAccessManager>(); });
}

ReleaseCache storage_cache(services::StorageService* storage) {
  return {[storage] { return storage->githubEtag(); },
          [storage](const auto& text) { storage->setGithubEtag(text); },
          [storage] { return storage->githubReleases(); },
          [storage](const auto& text) { storage->setGithubReleases(text); }};
}

GamingModeLinks app_links() {
  auto& locator = core::Locator::instance();
  GamingModeLinks links;
  links.storage = locator.find<services::StorageService>();
  links.json = locator.find<Vrto3dJsonManager>();
  auto* files = locator.find<services::FileService>();
  links.detect = [files] {
    auto roots = SteamSearchRoots::fromSystem();
    if (files && !files->documentsDirectory().isEmpty())
      roots.documents = files->documentsDirectory();
    return WindowsRegistry::getSteamVrDriverInfo(roots);
  };
  auto* storage = links.storage;
  links.releases = [storage](bool withProgress) -> QCoro::Task<GameModeResult<Vrto3dReleases>> {
    if (!storage) co_return fail(GameModeError::Kind::Io, QStringLiteral("No storage"));
    std::optional<core::dialogs::DialogController> progress;
    if (withProgress) {
      if (auto shown = core::dialogs::UI::showProgressIndicator()) progress = *shown;
    }
    Vrto3dDriverManager manager(app_network(), storage_cache(storage));
    auto releases = co_await manager.getVrto3dReleases();
    if (progress) progress->close();
    co_return releases;
  };
  links.download = [](Vrto3dReleaseData release,
                      std::function<void(std::int64_t, std::int64_t)> progress)
      -> QCoro::Task<GameModeResult<DownloadedArchive>> {
    const QString folder = services::downloadsFolder();
    co_return co_await downloadDriverArchive(app_network(), std::move(release), folder,
                                             std::move(progress));
  };
  links.displayIndex = [](services::native::ArDevice device) -> QCoro::Task<std::optional<int>> {
    auto* bridge = core::Locator::instance().find<services::native::NativeBridgeService>();
    if (!bridge) co_return std::nullopt;
    auto asking = bridge->getDisplayIndexForGlasses(device);
    const auto found = co_await std::move(asking);
    if (!found) co_return std::nullopt;
    co_return found->second;
  };
  links.push = [](QString page, QVariantMap properties) -> QCoro::Task<QVariant> {
    auto pushed = core::AppRouter::shared().push(page, properties);
    co_return co_await std::move(pushed);
  };
  links.presentError = [](const QString& text) { core::dialogs::UI::presentError(text); };
  links.presentSuccess = [](const QString& text) { core::dialogs::UI::presentSuccess(text); };
  links.presentInformationalDialog = [storage](core::dialogs::InformationalDialog dialog) {
    core::dialogs::InfoDialogSwitches switches{
        [storage](const QString& name) { return !storage || storage->canShowInfoDialog(name); },
        [storage](const QString& name, bool) {
          if (storage) storage->setShowInfoDialog(name);
        }};
    core::dialogs::UI::presentInformationalDialog(std::move(dialog), switches);
  };
  links.openFolder = [files](const QString& path) {
    if (files) (void)files->openFolder(path);
  };
  links.run = [](const QStringList& argv) {
    auto* process = new QProcess;
    QObject::connect(process, &QProcess::finished, process, [process](int code) {
      log()->debug("Result: {}{}{}", process->readAllStandardOutput().toStdString(),
                   process->readAllStandardError().toStdString(), code);
      process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](auto) {
      log()->debug("Result: {}", process->errorString().toStdString());
      process->deleteLater();
    });
    process->start(argv.front(), argv.mid(1));
  };
  links.afterFrame = [](std::function<void()> step) { QTimer::singleShot(0, std::move(step)); };
  return links;
}

}  // namespace

GamingModeController::GamingModeController(QObject* parent)
    : GamingModeController(app_links(), parent) {}

GamingModeController::GamingModeController(GamingModeLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {
  if (links_.storage) {
    steam_vr_ = links_.storage->steamVRConfig();
    open_track_ = links_.storage->openTrackConfig();
    web_socket_ = links_.storage->webSocketHandlerConfig();
    mouse_ = links_.storage->mouseEventHandlerConfig();
  }
}

void GamingModeController::setDevice(const QVariant& device) {
  if (device.canConvert<services::native::ArDevice>()) {
    device_ = device.value<services::native::ArDevice>();
  }
  Q_EMIT changed();
}

QString GamingModeController::steamVrSubtitle() const { return endpoint_text(steam_vr_); }
QString GamingModeController::openTrackSubtitle() const { return endpoint_text(open_track_); }
QString GamingModeController::webXrSubtitle() const {
  return QStringLiteral("ws://") + endpoint_text(web_socket_);
}
QString GamingModeController::sensitivityText() const {
  return localized("gameModeSensitivityValue", "Sensitivity: {value}",
                   {services::real_text(mouse_.sensitivity)});
}
QVariantMap GamingModeController::openTrackConfig() const { return endpoint_map(open_track_); }
QVariantMap GamingModeController::webSocketConfig() const { return endpoint_map(web_socket_); }
QVariantMap GamingModeController::mouseConfig() const {
  return {{QStringLiteral("sensitivity"), services::real_text(mouse_.sensitivity)},
          {QStringLiteral("invert"), mouse_.invert}};
}

QString GamingModeController::driverVersion() const {
  if (driver_ && driver_->vrto3dVersion) {
    return localized("gameModeDriverVersion", "Driver Version: {version}",
                     {driver_->vrto3dVersion->toString()});
  }
  return localized("gameModeDriverNotInstalled", "Driver not installed");
}

QVariantList GamingModeController::downloadChoices() const {
  QVariantList out;
  for (const auto& release : choices_) {
    out.push_back(QVariantMap{
        {QStringLiteral("title"),
         release.isPreRelease
             ? localized("gameModePreRelease", "Pre-Release: {version}", {release.releaseName})
             : localized("gameModeStableRelease", "Stable Release: {version}",
                         {release.releaseName})},
        {QStringLiteral("subtitle"),
         localized("gameModeReleaseDate", "Release Date: {date}", {release.updatedAt})},
        {QStringLiteral("fileName"), QLatin1String(kDriverAssetName)}});
  }
  return out;
}

void GamingModeController::open() {
  if (opened_) return;
  opened_ = true;
  _loadSteamVRDriverInfoAndCheckForUpdate();
  const QString service = query_.value(QStringLiteral("auto_start_service")).toString();
  log()->debug("Auto start service: {}", query_.contains(QStringLiteral("auto_start_service"))
                                             ? service.toStdString()
                                             : std::string("null"));
  QPointer<GamingModeController> self(this);
  links_.afterFrame([self, service] {
    if (!self) return;
    if (service == QLatin1String("steamvr")) {
      self->_startSteamVR();
    } else if (service == QLatin1String("webxr")) {
      self->_startWebXR();
    }
  });
}

QCoro::Task<void> GamingModeController::_loadSteamVRDriverInfoAndCheckForUpdate() {
  _loadSteamVrDriverInfo();
  co_await _checkForSteamVRDriverUpdate(false);
}

void GamingModeController::refreshAutoLaunch() {
  auto_launch_ = false;
  if (!links_.json) return;
  const auto enabled = links_.json->isAutoLaunchEnabled();
  auto_launch_ = enabled && *enabled;
}

void GamingModeController::_loadSteamVrDriverInfo() {
  driver_ = links_.detect ? links_.detect() : SteamVrDriverResult{};
  if (links_.json) {
    links_.json->loadVrto3dConfigPath();
    links_.json->prepareFolder();
  }
  log()->debug("SteamVR driver path: {}", driver_->toString().toStdString());
  if (!toggled_by_user_ && !driver_->vrto3dPath) expanded_ = true;
  refreshAutoLaunch();
  Q_EMIT changed();
}

QCoro::Task<void> GamingModeController::_checkForSteamVRDriverUpdate(bool showUi) {
  if (!links_.releases) co_return;
  QPointer<GamingModeController> self(this);
  auto fetched = co_await links_.releases(showUi);
  if (!self) co_return;
  if (!fetched) {
    log()->error("Error checking for SteamVR driver update: {}",
                 fetched.error().text.toStdString());
    co_return;
  }
  const auto latest = fetched->latestStableVersion();
  if (!latest) {
    log()->error("Error checking for SteamVR driver update: {}", latest.error().text.toStdString());
    co_return;
  }
  if (!*latest) co_return;
  const auto installed = driver_ ? driver_->vrto3dVersion : std::nullopt;
  if (!installed || *installed < **latest) {
    if (!links_.presentInformationalDialog) co_return;
    core::dialogs::InformationalDialog dialog;
    dialog.title = localized("gameModeDriverUpdateTitle", "New SteamVR driver available");
    dialog.message = localized("gameModeDriverUpdateContent",
                               "A new SteamVR driver is available. Would you like to update?");
    dialog.dialogName = QStringLiteral("steamvr_driver_update_") + (*latest)->toString();
    dialog.confirmLabel = localized("actionUpdate", "Update");
    Vrto3dReleases releases = *fetched;
    dialog.confirmAction = [self, releases] {
      if (self) self->_installSteamVRDriver(releases);
    };
    dialog.extraActions.push_back({localized("actionCancel", "Cancel"),
                                   [](core::dialogs::DialogRoute& route) { route.close(); }});
    links_.presentInformationalDialog(std::move(dialog));
    co_return;
  }
  if (showUi && links_.presentSuccess) {
    links_.presentSuccess(localized("gameModeDriverUpToDate",
                                    "You are using the latest version of the SteamVR driver."));
  }
}

QCoro::Task<void> GamingModeController::_installSteamVRDriver(
    std::optional<Vrto3dReleases> releases) {
  if (!driver_ || !driver_->steamvrDriverPath) co_return;
  QPointer<GamingModeController> self(this);
  if (!releases) {
    auto fetched = co_await links_.releases(true);
    if (!self) co_return;
    if (!fetched) {
      log()->error("Error installing SteamVR driver: {}", fetched.error().text.toStdString());
      links_.presentError(localized("gameModeInstallDriverError",
                                    "Error installing SteamVR driver: {error}",
                                    {fetched.error().text}));
      co_return;
    }
    releases = std::move(*fetched);
  }
  // The installed driver stays until a chosen release is downloaded, checked and unpacked.
  choices_.clear();
  if (releases->latestStableRelease) choices_.push_back(*releases->latestStableRelease);
  if (releases->latestPreRelease) choices_.push_back(*releases->latestPreRelease);
  download_error_.clear();
  download_progress_ = 0;
  Q_EMIT downloadChanged();
}

void GamingModeController::chooseDownload(int index) {
  if (downloading_ || index < 0 || index >= static_cast<int>(choices_.size())) return;
  downloadAndInstall(choices_[static_cast<std::size_t>(index)]);
}

void GamingModeController::cancelDownload() {
  if (downloading_) return;
  choices_.clear();
  download_error_.clear();
  Q_EMIT downloadChanged();
}

QCoro::Task<void> GamingModeController::downloadAndInstall(Vrto3dReleaseData release) {
  QPointer<GamingModeController> self(this);
  downloading_ = true;
  download_error_.clear();
  Q_EMIT downloadChanged();
  std::function<void(std::int64_t, std::int64_t)> progress = [self](std::int64_t done,
                                                                    std::int64_t all) {
    if (!self || all <= 0) return;
    self->download_progress_ = static_cast<double>(done) / static_cast<double>(all);
    Q_EMIT self->downloadChanged();
  };
  auto downloading = links_.download(release, progress);
  auto downloaded = co_await std::move(downloading);
  if (!self) co_return;
  downloading_ = false;
  if (!downloaded) {
    // The dialog shows the failed download; nothing was changed on disk.
    download_error_ = downloaded.error().text;
    Q_EMIT downloadChanged();
    co_return;
  }
  choices_.clear();
  Q_EMIT downloadChanged();
  const auto installed = installDriverArchive(downloaded->path(), *driver_->steamvrDriverPath);
  if (!installed) {
    log()->error("Error installing SteamVR driver: {}", installed.error().text.toStdString());
    links_.presentError(localized("gameModeInstallDriverError",
                                  "Error installing SteamVR driver: {error}",
                                  {installed.error().text}));
  }
  _loadSteamVrDriverInfo();
}

void GamingModeController::_uninstallSteamVRDriver() {
  if (!driver_ || !driver_->vrto3dPath) return;
  if (auto removed = game_mode::uninstallDriver(*driver_->vrto3dPath); !removed) {
    log()->error("Error uninstalling SteamVR driver: {}", removed.error().text.toStdString());
    links_.presentError(localized("gameModeUninstallDriverError",
                                  "Error uninstalling SteamVR driver: {error}",
                                  {removed.error().text}));
  }
  _loadSteamVrDriverInfo();
}

QCoro::Task<void> GamingModeController::_startSteamVR() {
  QPointer<GamingModeController> self(this);
  if (links_.storage && !links_.storage->isSteamVRConfigChecked()) {
    links_.storage->setIsSteamVRConfigChecked(true);
    co_await _editSteamVRConfig();
    co_return;
  }
  std::optional<int> index;
  if (links_.displayIndex) index = co_await links_.displayIndex(device_);
  if (!self) co_return;
  if (!index && links_.push) {
    const QString page = QString::fromLatin1(kMonitorSelectionPage);
    const QVariantMap properties{{QStringLiteral("device"), QVariant::fromValue(device_)}};
    auto selection = links_.push(page, properties);
    co_await std::move(selection);
    if (!self) co_return;
    index = co_await links_.displayIndex(device_);
    if (!self) co_return;
  }
  log()->debug("Selected display index: {}", index.value_or(0));
  if (links_.json) {
    if (auto set = links_.json->setDefaultOrvelXRSettings(index.value_or(0), steam_vr_.port);
        !set) {
      log()->error("Failed to write the SteamVR settings: {}", set.error().text.toStdString());
      co_return;
    }
  }
  PoseHandler handler;
  handler.feature = QStringLiteral("steamVR");
  handler.title = QStringLiteral("SteamVR");
  handler.icon = QStringLiteral("\U0001F3AE");
  handler.serverArgs = steam_vr_;
  co_await navigateToConnection(std::move(handler));
}

void GamingModeController::_startWebXR() {
  navigateToConnection(
      {QStringLiteral("webXrServer"), localized("gameModeWebxrServer", "WebXR Server"),
       QStringLiteral("\U0001F310"), services::ArServerType::websocket, web_socket_});
}

void GamingModeController::startMouseHandler() {
  navigateToConnection({QStringLiteral("mouseControl"),
                        localized("gameModeMouseHandler", "Mouse Handler"),
                        QStringLiteral("\U0001F5B1"), services::ArServerType::mouse, mouse_});
}

void GamingModeController::startOpenTrack() {
  navigateToConnection({QStringLiteral("opentrack"), QStringLiteral("OpenTrack"),
                        QStringLiteral("\U0001F4F6"), services::ArServerType::udp, open_track_});
}

QCoro::Task<void> GamingModeController::navigateToConnection(PoseHandler handler) {
  if (!links_.push) co_return;
  const QString page = QString::fromLatin1(kConnectionPage);
  const QVariantMap properties{{QStringLiteral("device"), QVariant::fromValue(device_)},
                               {QStringLiteral("handler"), poseHandlerMap(handler)}};
  auto pushed = links_.push(page, properties);
  co_await std::move(pushed);
}

QCoro::Task<void> GamingModeController::_editSteamVRConfig() {
  if (!links_.push) co_return;
  QPointer<GamingModeController> self(this);
  const QString page = QString::fromLatin1(kConfigEditorPage);
  const QVariantMap properties{
      {QStringLiteral("device"), QVariant::fromValue(device_)},
      {QStringLiteral("steamVrEndpoint"), endpoint_map(steam_vr_)},
      {QStringLiteral("gamingMode"), QVariant::fromValue(static_cast<QObject*>(this))}};
  auto editing = links_.push(page, properties);
  co_await std::move(editing);
  if (!self) co_return;
  refreshAutoLaunch();
  Q_EMIT changed();
}

bool GamingModeController::saveSteamVR(const QString& host, const QString& port) {
  const auto endpoint = endpointFromForm(host, port);
  if (!endpoint) return false;
  steam_vr_ = *endpoint;
  if (links_.storage) links_.storage->setSteamVRConfig(steam_vr_);
  Q_EMIT changed();
  return true;
}

bool GamingModeController::saveOpenTrack(const QString& host, const QString& port) {
  const auto endpoint = endpointFromForm(host, port);
  if (!endpoint) return false;
  open_track_ = *endpoint;
  if (links_.storage) links_.storage->setOpenTrackConfig(open_track_);
  Q_EMIT changed();
  return true;
}

bool GamingModeController::saveWebSocket(const QString& host, const QString& port) {
  const auto endpoint = endpointFromForm(host, port);
  if (!endpoint) return false;
  web_socket_ = *endpoint;
  if (links_.storage) links_.storage->setWebSocketHandlerConfig(web_socket_);
  Q_EMIT changed();
  return true;
}

bool GamingModeController::saveMouse(const QString& sensitivity, bool invert) {
  const auto config = mouseConfigFromForm(sensitivity, invert);
  if (!config) return false;
  mouse_ = *config;
  if (links_.storage) links_.storage->setMouseEventHandlerConfig(mouse_);
  Q_EMIT changed();
  return true;
}

QVariantMap GamingModeController::endpointErrors(const QString& host, const QString& port) const {
  auto text = [](const std::optional<QString>& key) {
    return key ? core::l10n::S::instance().text(*key) : QString();
  };
  return {{QStringLiteral("host"), text(validateHost(host))},
          {QStringLiteral("port"), text(validatePort(port))}};
}

QString GamingModeController::sensitivityError(const QString& text) const {
  const auto key = validateSensitivity(text);
  return key ? core::l10n::S::instance().text(*key) : QString();
}

void GamingModeController::toggleDriverArea() {
  toggled_by_user_ = true;
  expanded_ = !expanded_;
  if (expanded_) refreshAutoLaunch();
  Q_EMIT changed();
}

void GamingModeController::toggleAutoLaunch() {
  if (!links_.json) return;
  if (auto set = links_.json->setAutoLaunchEnabled(!auto_launch_); !set) {
    log()->error("Failed to switch the auto launch: {}", set.error().text.toStdString());
  }
  refreshAutoLaunch();
  Q_EMIT changed();
}

void GamingModeController::openDriversFolder() {
  if (links_.openFolder) {
    links_.openFolder(driver_ && driver_->steamvrDriverPath ? *driver_->steamvrDriverPath
                                                            : QString());
  }
}

void GamingModeController::launchSteamVrApp() {
  if (links_.run)
    links_.run({QStringLiteral("xdg-open"), QStringLiteral("steam://rungameid/250820")});
}

}  // namespace app::features::game_mode
