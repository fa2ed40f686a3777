#include "app/services/storage_service.h"

#include <cstdio>
#include <cstdlib>

#include "app/services/log.h"

namespace app::services {
namespace {

// Keys of this store; those ending in a separator are completed by the caller's value.
constexpr auto kRendererProcessId = "rendererProcessId";
constexpr auto kRendererProcessStartTime = "rendererProcessStartTime";
constexpr auto kUse6dof = "use6dof";
constexpr auto kUsePassthroughMode = "usePassthroughMode";
constexpr auto kUseHandTracking = "useHandTracking";
constexpr auto kUseLowPowerGpu = "useLowPowerGpu";
constexpr auto kGpuBackendPreference = "gpuBackendPreference";
constexpr auto kDx12CompilerPreference = "dx12CompilerPreference";
constexpr auto kSupportedGpuBackends = "supportedGpuBackends";
constexpr auto kImuFilterType = "imuFilterType";
constexpr auto kIsWebAppsEnabled = "isWebAppsEnabled";
constexpr auto kImmersiveAssets = "immersiveAssets";
constexpr auto kGlassesPrefix = "glasses_";
constexpr auto kUseNative3DofPrefix = "useNative3Dof_";
constexpr auto kBasicMode = "basicMode";
constexpr auto kLastSelectedResolution = "lastSelectedResolution";
constexpr auto kShouldUseOpenXrDevice = "shouldUseOpenXrDevice";
constexpr auto kShouldUseRemoteDevice = "shouldUseRemoteDevice";
constexpr auto kIsFirstTime = "isFirstTime";
constexpr auto kAppLocale = "appLocale";
constexpr auto kLoggedPrefix = "logged_";
constexpr auto kTooltipPrefix = "tooltip.";
constexpr auto kInfoDialogPrefix = "info_dialog.";
constexpr auto kHasSeenHotkeyOnboarding = "hasSeenHotkeyOnboarding";
constexpr auto kHotkeyPrefix = "hotkey_";
constexpr auto kSteamVRConfig = "steamVRConfig";
constexpr auto kOpenTrackConfig = "openTrackConfig";
constexpr auto kWebSocketHandlerConfig = "webSocketHandlerConfig";
constexpr auto kMouseEventHandlerConfig = "mouseEventHandlerConfig";
constexpr auto kIsSteamVRConfigChecked = "isSteamVRConfigChecked";
constexpr auto kGithubReleases = "github_releases";
constexpr auto kGithubEtag = "github_etag";

QString product_key(const char* prefix, std::uint16_t productId) {
  return QString::fromLatin1(prefix) + QString::number(productId);
}

}  // namespace

QString StoredHotkey::toJson() const {
  nlohmann::ordered_json key = nlohmann::ordered_json::object();
  if (keyId) key["keyId"] = *keyId;
  if (usageCode) key["usageCode"] = *usageCode;
  nlohmann::ordered_json json = {{"identifier", identifier.toStdString()}, {"key", key}};
  if (modifiers) {
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const QString& name : *modifiers) names.push_back(name.toStdString());
    json["modifiers"] = names;
  } else {
    json["modifiers"] = nullptr;
  }
  json["scope"] = scope.toStdString();
  return QString::fromStdString(json.dump());
}

StorageService::StorageService(native::NativeCoreApi& api, QObject* parent)
    : QObject(parent), api_(api) {}

core::PreferencesResult<void> StorageService::init(std::shared_ptr<core::Preferences> store) {
  if (storage_) {
    return tl::unexpected(core::PreferencesError{core::PreferencesError::Kind::WriteFailed,
                                                 "the settings store is already open"});
  }
  if (!store) {
    auto shared = core::Preferences::shared_default();
    if (!shared) return tl::unexpected(shared.error());
    store = std::move(*shared);
  }
  storage_ = std::move(store);
  app_locale_ = appLocale();
  web_apps_enabled_ = flag(kIsWebAppsEnabled, true);
  Q_EMIT appLocaleChanged();
  Q_EMIT webAppsEnabledChanged();
  return {};
}

core::Preferences& StorageService::preferences() const {
  if (!storage_) {
    // A programming fault of the start-up order, not a user's problem.
    std::fprintf(stderr, "StorageService used before init\n");
    std::abort();
  }
  return *storage_;
}

bool StorageService::flag(const QString& key, bool fallback) const {
  return preferences().get_bool(key).value_or(fallback);
}

void StorageService::setOptionalText(const QString& key, const std::optional<QString>& text) {
  if (text) {
    (void)preferences().set_text(key, *text);
  } else {
    (void)preferences().remove(key);
  }
}

void StorageService::dropBroken(const QString& key, const QString& error) {
  log()->error("Failed to read the stored {}: {}", key.toStdString(), error.toStdString());
  (void)preferences().remove(key);
}

// ---- renderer start and GPU ----

std::optional<StoredRendererProcess> StorageService::rendererProcessId() const {
  auto pid = preferences().get_int(kRendererProcessId);
  if (!pid) return std::nullopt;
  return StoredRendererProcess{*pid, preferences().get_int(kRendererProcessStartTime)};
}

void StorageService::setRendererProcessId(const std::optional<StoredRendererProcess>& process) {
  if (!process) {
    (void)preferences().remove(kRendererProcessStartTime);
    (void)preferences().remove(kRendererProcessId);
    return;
  }
  (void)preferences().set_int(kRendererProcessId, process->pid);
  if (process->startTime) {
    (void)preferences().set_int(kRendererProcessStartTime, *process->startTime);
  } else {
    (void)preferences().remove(kRendererProcessStartTime);
  }
}

bool StorageService::use6dof() const { return flag(kUse6dof, true); }
void StorageService::setUse6dof(bool on) { (void)preferences().set_bool(kUse6dof, on); }
bool StorageService::usePassthroughMode() const { return flag(kUsePassthroughMode, false); }
void StorageService::setUsePassthroughMode(bool on) {
  (void)preferences().set_bool(kUsePassthroughMode, on);
}
bool StorageService::useHandTracking() const { return flag(kUseHandTracking, false); }
void StorageService::setUseHandTracking(bool on) {
  (void)preferences().set_bool(kUseHandTracking, on);
}
bool StorageService::useLowPowerGpu() const { return flag(kUseLowPowerGpu, false); }
void StorageService::setUseLowPowerGpu(bool on) {
  (void)preferences().set_bool(kUseLowPowerGpu, on);
}

GpuBackendPreference StorageService::gpuBackendPreference() const {
  return gpu_backend_from_storage(preferences().get_text(kGpuBackendPreference));
}
void StorageService::setGpuBackendPreference(GpuBackendPreference preference) {
  (void)preferences().set_text(kGpuBackendPreference, storage_name(preference));
}
Dx12CompilerPreference StorageService::dx12CompilerPreference() const {
  return dx12_compiler_from_storage(preferences().get_text(kDx12CompilerPreference));
}
void StorageService::setDx12CompilerPreference(Dx12CompilerPreference preference) {
  (void)preferences().set_text(kDx12CompilerPreference, storage_name(preference));
}

std::optional<SupportedGpuBackends> StorageService::supportedGpuBackends() {
  auto text = preferences().get_text(kSupportedGpuBackends);
  if (!text) return std::nullopt;
  auto backends = SupportedGpuBackends::decode(*text);
  if (!backends) {
    dropBroken(kSupportedGpuBackends, backends.error().text);
    return std::nullopt;
  }
  return *backends;
}

void StorageService::setSupportedGpuBackends(const std::optional<SupportedGpuBackends>& backends) {
  setOptionalText(kSupportedGpuBackends,
                  backends ? std::optional<QString>(backends->toJson()) : std::nullopt);
}

QCoro::Task<std::optional<ar_driver_utils::ImuFilterType>> StorageService::getImuFilterType() {
  auto text = preferences().get_text(kImuFilterType);
  if (!text || text->isEmpty()) co_return std::nullopt;
  // Named first: GCC 12 can destroy a temporary argument of an awaited call twice.
  const std::string stored = text->toStdString();
  auto filter = co_await api_.imu_filter_type_from_json_string(stored);
  if (!filter) {
    dropBroken(kImuFilterType, QString::fromStdString(filter.error().display()));
    co_return std::nullopt;
  }
  co_return std::move(*filter);
}

QCoro::Task<core::Result<void>> StorageService::setImuFilterType(
    std::optional<ar_driver_utils::ImuFilterType> filter) {
  if (!filter) {
    (void)preferences().remove(kImuFilterType);
    co_return core::Result<void>{};
  }
  auto text = co_await api_.imu_filter_type_to_json_string(*filter);
  if (!text) {
    log()->error("Failed to store the IMU filter: {}", text.error().display());
    co_return core::fail(core::ErrorKind::Failed, QString::fromStdString(text.error().display()));
  }
  if (auto stored = preferences().set_text(kImuFilterType, QString::fromStdString(*text));
      !stored) {
    co_return core::fail(core::ErrorKind::Failed, QString::fromStdString(stored.error().text));
  }
  co_return core::Result<void>{};
}

void StorageService::setWebAppsEnabled(bool on) {
  if (web_apps_enabled_ != on) {
    web_apps_enabled_ = on;
    Q_EMIT webAppsEnabledChanged();
  }
  (void)preferences().set_bool(kIsWebAppsEnabled, on);
}

std::vector<common_kox::data::ImmersiveAsset> StorageService::immersiveAssets() {
  auto items = preferences().get_text_list(kImmersiveAssets);
  if (!items) return {};
  std::vector<common_kox::data::ImmersiveAsset> assets;
  for (const QString& item : *items) {
    auto asset = api_.immersive_asset_from_json(item.toStdString());
    if (!asset) {
      dropBroken(kImmersiveAssets, QString::fromStdString(asset.error().display()));
      return {};
    }
    assets.push_back(std::move(*asset));
  }
  return assets;
}

void StorageService::setImmersiveAssets(
    const std::vector<common_kox::data::ImmersiveAsset>& assets) {
  QStringList items;
  for (const auto& asset : assets) {
    auto text = api_.immersive_asset_to_json(asset);
    if (!text) {
      // Writing part of the list would lose the rest: the stored list stays as it was.
      log()->error("Failed to store the immersive assets: {}", text.error().display());
      return;
    }
    items.push_back(QString::fromStdString(*text));
  }
  (void)preferences().set_text_list(kImmersiveAssets, items);
}

// ---- devices and displays ----

std::optional<std::int64_t> StorageService::getSelectedDisplayId(std::uint16_t productId) const {
  return preferences().get_int(product_key(kGlassesPrefix, productId));
}
void StorageService::setSelectedDisplayId(std::uint16_t productId, std::optional<std::int64_t> id) {
  const QString key = product_key(kGlassesPrefix, productId);
  if (id) {
    (void)preferences().set_int(key, *id);
  } else {
    (void)preferences().remove(key);
  }
}
bool StorageService::getUseNative3Dof(std::uint16_t productId) const {
  return flag(product_key(kUseNative3DofPrefix, productId), false);
}
void StorageService::setUseNative3Dof(std::uint16_t productId, bool on) {
  (void)preferences().set_bool(product_key(kUseNative3DofPrefix, productId), on);
}
bool StorageService::basicModeOnly() const { return flag(kBasicMode, false); }
void StorageService::setBasicModeOnly(bool on) { (void)preferences().set_bool(kBasicMode, on); }
std::optional<QString> StorageService::lastSelectedResolutionKey() const {
  return preferences().get_text(kLastSelectedResolution);
}
void StorageService::setLastSelectedResolutionKey(const std::optional<QString>& key) {
  setOptionalText(kLastSelectedResolution, key);
}
std::optional<native::VirtualDisplayResolution> StorageService::lastSelectedResolution() const {
  const auto key = lastSelectedResolutionKey();
  if (!key) return std::nullopt;
  for (const auto& option : native::VirtualDisplayResolution::options()) {
    if (option.compositeKey() == *key) return option;
  }
  return std::nullopt;
}
void StorageService::setLastSelectedResolution(
    const std::optional<native::VirtualDisplayResolution>& choice) {
  setLastSelectedResolutionKey(choice ? std::optional(choice->compositeKey()) : std::nullopt);
}
bool StorageService::shouldUseOpenXrDevice() const { return flag(kShouldUseOpenXrDevice, false); }
void StorageService::setShouldUseOpenXrDevice(bool on) {
  (void)preferences().set_bool(kShouldUseOpenXrDevice, on);
}
bool StorageService::shouldUseRemoteDevice() const { return flag(kShouldUseRemoteDevice, false); }
void StorageService::setShouldUseRemoteDevice(bool on) {
  (void)preferences().set_bool(kShouldUseRemoteDevice, on);
}

// ---- shell and one-time notices ----

bool StorageService::isFirstTime() const { return flag(kIsFirstTime, true); }
void StorageService::setIsFirstTime(bool on) { (void)preferences().set_bool(kIsFirstTime, on); }

std::optional<QString> StorageService::appLocale() const {
  auto code = preferences().get_text(kAppLocale);
  if (!code || code->isEmpty()) return std::nullopt;
  return code;
}

void StorageService::setAppLocale(const std::optional<QString>& languageCode) {
  const auto code =
      languageCode && !languageCode->isEmpty() ? languageCode : std::optional<QString>();
  setOptionalText(kAppLocale, code);
  if (app_locale_ != code) {
    app_locale_ = code;
    Q_EMIT appLocaleChanged();
  }
}

bool StorageService::isLogged(const QString& marker) const {
  return flag(kLoggedPrefix + marker, false);
}
void StorageService::setLogged(const QString& marker) {
  (void)preferences().set_bool(kLoggedPrefix + marker, true);
}
bool StorageService::canShowTooltip(const QString& id) const {
  return flag(kTooltipPrefix + id, true);
}
void StorageService::setCanShowTooltip(const QString& id, bool show) {
  (void)preferences().set_bool(kTooltipPrefix + id, show);
}
bool StorageService::canShowInfoDialog(const QString& id) const {
  return flag(kInfoDialogPrefix + id, true);
}
void StorageService::setShowInfoDialog(const QString& id) {
  (void)preferences().set_bool(kInfoDialogPrefix + id, false);
}
bool StorageService::hasSeenHotkeyOnboarding() const {
  return flag(kHasSeenHotkeyOnboarding, false);
}
void StorageService::setHasSeenHotkeyOnboarding(bool on) {
  (void)preferences().set_bool(kHasSeenHotkeyOnboarding, on);
}
void StorageService::setHotKey(const QString& action, const std::optional<StoredHotkey>& hotKey) {
  setOptionalText(kHotkeyPrefix + action,
                  hotKey ? std::optional<QString>(hotKey->toJson()) : std::nullopt);
}

// ---- game mode ----

NetworkProtocolConfig StorageService::endpoint(const QString& key) {
  auto text = preferences().get_text(key);
  if (!text) return NetworkProtocolConfig::defaultConfig();
  auto config = NetworkProtocolConfig::fromJson(*text);
  if (!config) {
    dropBroken(key, config.error().text);
    return NetworkProtocolConfig::defaultConfig();
  }
  return *config;
}

NetworkProtocolConfig StorageService::steamVRConfig() { return endpoint(kSteamVRConfig); }
void StorageService::setSteamVRConfig(const NetworkProtocolConfig& config) {
  (void)preferences().set_text(kSteamVRConfig, config.toJson());
}
NetworkProtocolConfig StorageService::openTrackConfig() { return endpoint(kOpenTrackConfig); }
void StorageService::setOpenTrackConfig(const NetworkProtocolConfig& config) {
  (void)preferences().set_text(kOpenTrackConfig, config.toJson());
}
NetworkProtocolConfig StorageService::webSocketHandlerConfig() {
  return endpoint(kWebSocketHandlerConfig);
}
void StorageService::setWebSocketHandlerConfig(const NetworkProtocolConfig& config) {
  (void)preferences().set_text(kWebSocketHandlerConfig, config.toJson());
}

MouseEventHandlerConfig StorageService::mouseEventHandlerConfig() {
  auto text = preferences().get_text(kMouseEventHandlerConfig);
  if (!text) return MouseEventHandlerConfig::defaultConfig();
  auto config = MouseEventHandlerConfig::fromJson(*text);
  if (!config) {
    dropBroken(kMouseEventHandlerConfig, config.error().text);
    return MouseEventHandlerConfig::defaultConfig();
  }
  return *config;
}
void StorageService::setMouseEventHandlerConfig(const MouseEventHandlerConfig& config) {
  (void)preferences().set_text(kMouseEventHandlerConfig, config.toJson());
}
bool StorageService::isSteamVRConfigChecked() const { return flag(kIsSteamVRConfigChecked, false); }
void StorageService::setIsSteamVRConfigChecked(bool on) {
  (void)preferences().set_bool(kIsSteamVRConfigChecked, on);
}
std::optional<QString> StorageService::githubReleases() const {
  return preferences().get_text(kGithubReleases);
}
void StorageService::setGithubReleases(const std::optional<QString>& text) {
  setOptionalText(kGithubReleases, text);
}
std::optional<QString> StorageService::githubEtag() const {
  return preferences().get_text(kGithubEtag);
}
void StorageService::setGithubEtag(const std::optional<QString>& text) {
  setOptionalText(kGithubEtag, text);
}

}  // namespace app::services
