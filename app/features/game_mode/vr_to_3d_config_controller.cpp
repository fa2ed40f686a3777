#include "app/features/game_mode/vr_to_3d_config_controller.h"

#include <QFileInfo>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/core/router.h"
#include "app/features/game_mode/endpoint_validation.h"
#include "app/features/game_mode/log.h"
#include "app/features/game_mode/virtual_key_mappings.h"
#include "app/services/file_service.h"
#include "app/services/localized_text.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/storage_service.h"

namespace app::features::game_mode {
namespace {

using services::localized;

// The gamepad's buttons that are words, in the table's language; keyboard keys and the buttons
// printed on the pad (A, START, BACK …) keep their names.
QString keyLabel(const QString& name) {
  static const std::pair<const char*, const char*> kPadWords[] = {
      {"XINPUT_GAMEPAD_LEFT_THUMB", "gameModePadLeftThumb"},
      {"XINPUT_GAMEPAD_RIGHT_THUMB", "gameModePadRightThumb"},
      {"XINPUT_GAMEPAD_LEFT_SHOULDER", "gameModePadLeftShoulder"},
      {"XINPUT_GAMEPAD_RIGHT_SHOULDER", "gameModePadRightShoulder"},
      {"XINPUT_GAMEPAD_LEFT_TRIGGER", "gameModePadLeftTrigger"},
      {"XINPUT_GAMEPAD_RIGHT_TRIGGER", "gameModePadRightTrigger"},
      {"XINPUT_GAMEPAD_DPAD_UP", "gameModePadDpadUp"},
      {"XINPUT_GAMEPAD_DPAD_DOWN", "gameModePadDpadDown"},
      {"XINPUT_GAMEPAD_DPAD_LEFT", "gameModePadDpadLeft"},
      {"XINPUT_GAMEPAD_DPAD_RIGHT", "gameModePadDpadRight"},
  };
  const QString plain = KeyMappings::getDisplayName(name);
  for (const auto& [padName, key] : kPadWords) {
    if (name == QLatin1String(padName)) return localized(key, plain.toUtf8().constData());
  }
  return plain;
}

QString kindLabel(const QString& name) {
  if (name == QLatin1String("hold")) return localized("gameModeKindHold", "Hold");
  if (name == QLatin1String("switch")) return localized("gameModeKindSwitch", "Switch");
  if (name == QLatin1String("toggle")) return localized("gameModeKindToggle", "Toggle");
  return capitalized(name);
}

ConfigEditorLinks app_links() {
  auto& locator = core::Locator::instance();
  ConfigEditorLinks links;
  links.json = locator.find<Vrto3dJsonManager>();
  links.presentError = [](const QString& t) { core::dialogs::UI::presentError(t); };
  links.presentSuccess = [](const QString& t) { core::dialogs::UI::presentSuccess(t); };
  auto* files = locator.find<services::FileService>();
  links.openFolder = [files](const QString& path) {
    if (files) (void)files->openFolder(path);
  };
  links.chooseMonitor = [](services::native::ArDevice device) -> QCoro::Task<void> {
    const QString page = QStringLiteral("features/virtual_displays/MonitorSelectionView.qml");
    const QVariantMap properties{
        {QStringLiteral("device"), QVariant::fromValue(device)},
        {QStringLiteral("title"),
         localized("gameModeSelectSteamVrDisplay", "Select display for SteamVR")}};
    auto pushed = core::AppRouter::shared().push(page, properties);
    const QVariant chosen = co_await std::move(pushed);
    log()->debug("Selected display: {}", chosen.isValid() ? "chosen" : "null");
  };
  auto* bridge = locator.find<services::native::NativeBridgeService>();
  links.displayIndex =
      [bridge](services::native::ArDevice device) -> QCoro::Task<std::optional<int>> {
    if (!bridge) co_return std::nullopt;
    auto asking = bridge->getDisplayIndexForGlasses(device);
    const auto found = co_await std::move(asking);
    if (!found) co_return std::nullopt;
    co_return found->second;
  };
  auto* storage = locator.find<services::StorageService>();
  links.chosenDisplay = [bridge, storage](const services::native::ArDevice& device)
      -> std::optional<std::tuple<QString, int, int>> {
    if (!bridge || !storage) return std::nullopt;
    const auto id = storage->getSelectedDisplayId(device.product_id);
    if (!id) return std::nullopt;
    for (const auto& monitor : bridge->renderingWindows()) {
      if (static_cast<std::int64_t>(monitor.id) == *id) {
        return std::tuple(QString::fromStdString(monitor.friendly_name), monitor.width,
                          monitor.height);
      }
    }
    return std::nullopt;
  };
  return links;
}

QVariantMap name_choice(const QString& name, const QString& label) {
  return {{QStringLiteral("name"), name}, {QStringLiteral("label"), label}};
}

QString opt(const std::optional<QString>& text) { return text.value_or(QString()); }

}  // namespace

VrTo3dConfigController::VrTo3dConfigController(QObject* parent)
    : VrTo3dConfigController(app_links(), parent) {
  if (auto* bridge = core::Locator::instance().find<services::native::NativeBridgeService>()) {
    connect(bridge, &services::native::NativeBridgeService::renderingWindowsChanged, this,
            &VrTo3dConfigController::changed);
    bridge->refreshAvailableMonitors();
  }
}

VrTo3dConfigController::VrTo3dConfigController(ConfigEditorLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {
  draft_ = ConfigDraft::fromConfig(*configFromJson(defaultConfig()));
  draft_.userSettings.clear();
}

void VrTo3dConfigController::setDevice(const QVariant& device) {
  if (device.canConvert<services::native::ArDevice>()) {
    device_ = device.value<services::native::ArDevice>();
  }
  Q_EMIT changed();
}

QVariantMap VrTo3dConfigController::steamVrEndpoint() const {
  return {{QStringLiteral("host"), endpoint_.host},
          {QStringLiteral("port"), QVariant::fromValue(endpoint_.port)}};
}

void VrTo3dConfigController::setSteamVrEndpoint(const QVariantMap& endpoint) {
  endpoint_.host = endpoint.value(QStringLiteral("host"), endpoint_.host).toString();
  endpoint_.port =
      endpoint.value(QStringLiteral("port"), QVariant::fromValue(endpoint_.port)).toLongLong();
  Q_EMIT changed();
}

void VrTo3dConfigController::setAutoLaunch(bool on) {
  draft_.autoLaunch = on;
  Q_EMIT changed();
}

QVariantMap VrTo3dConfigController::numbers() const {
  QVariantMap out;
  for (const auto& [key, text] : draft_.numbers) out.insert(QString::fromStdString(key), text);
  return out;
}

QVariantMap VrTo3dConfigController::flags() const {
  QVariantMap out;
  for (const auto& [key, on] : draft_.flags) out.insert(QString::fromStdString(key), on);
  return out;
}

QVariantMap VrTo3dConfigController::names() const {
  QVariantMap out;
  for (const auto& [key, name] : draft_.names) out.insert(QString::fromStdString(key), opt(name));
  return out;
}

QVariantList VrTo3dConfigController::userSettings() const {
  QVariantList out;
  const QString load = localized("gameModeLoadLabel", "Load:");
  const QString store = localized("gameModeStoreLabel", "Store:");
  const QString type = localized("gameModeTypeLabel", "Type:");
  const QString none = localized("gameModeNoConfiguration", "No configuration");
  int n = 0;
  for (const auto& entry : draft_.userSettings) {
    out.push_back(QVariantMap{
        {QStringLiteral("title"),
         localized("gameModeUserSettingN", "User Setting {number}", {QString::number(++n)})},
        {QStringLiteral("subtitle"),
         userSettingSubtitle(entry, load, store, type, none, keyLabel, kindLabel)},
        {QStringLiteral("loadKey"), opt(entry.loadKey)},
        {QStringLiteral("storeKey"), opt(entry.storeKey)},
        {QStringLiteral("keyType"), opt(entry.keyType)},
        {QStringLiteral("depthText"), entry.depthText},
        {QStringLiteral("convergenceText"), entry.convergenceText}});
  }
  return out;
}

QString VrTo3dConfigController::displayCardText() const {
  const auto chosen = links_.chosenDisplay ? links_.chosenDisplay(device_) : std::nullopt;
  if (!chosen) {
    return localized("gameModeTapSelectDisplay", "Tap to select display for launching SteamVR");
  }
  const auto it = draft_.numbers.find("display_index");
  return game_mode::displayCardText(std::get<0>(*chosen), std::get<1>(*chosen),
                                    std::get<2>(*chosen),
                                    it == draft_.numbers.end() ? QString() : it->second);
}

QVariantList VrTo3dConfigController::keyChoices() {
  QVariantList out{name_choice({}, localized("commonNone", "None"))};
  for (const auto& name : KeyMappings::getAllAvailableKeys()) {
    out.push_back(name_choice(name, keyLabel(name)));
  }
  return out;
}

QVariantList VrTo3dConfigController::kindChoices() {
  QVariantList out{name_choice({}, localized("commonNone", "None"))};
  for (const auto& name : KeyBindTypeMappings::getAvailableKeyBindTypes()) {
    out.push_back(name_choice(name, kindLabel(name)));
  }
  return out;
}

void VrTo3dConfigController::_loadConfig() {
  loading_ = true;
  Q_EMIT changed();
  // The editor saves into the configuration folder: game mode needs it from here on.
  if (links_.json) links_.json->prepareFolder();
  auto config = links_.json ? links_.json->loadCompleteConfigFromJson()
                            : GameModeResult<VrTo3dConfig>(
                                  fail(GameModeError::Kind::Io, QStringLiteral("No manager")));
  if (!config) {
    links_.presentError(localized("gameModeConfigLoadError", "Failed to load config: {error}",
                                  {config.error().text}));
  } else {
    draft_ = ConfigDraft::fromConfig(*config);
  }
  loading_ = false;
  Q_EMIT changed();
}

bool VrTo3dConfigController::_saveConfig() {
  auto config = configFromDraft(draft_);
  GameModeResult<void> saved = config ? (links_.json ? links_.json->saveParamsToJson(*config)
                                                     : fail(GameModeError::Kind::Io, "No manager"))
                                      : tl::unexpected(config.error());
  if (!saved) {
    links_.presentError(localized("gameModeConfigSaveError", "Failed to save config: {error}",
                                  {saved.error().text}));
    return false;
  }
  links_.presentSuccess(localized("gameModeConfigSaved", "Configuration saved successfully"));
  return true;
}

void VrTo3dConfigController::endpointSaved(const QString& host, const QString& port) {
  const auto endpoint = endpointFromForm(host, port);
  if (!endpoint) return;
  endpoint_ = *endpoint;
  log()->debug("onConfigChanged: {}", endpoint_.toJson().toStdString());
  if (gaming_mode_) {
    QMetaObject::invokeMethod(gaming_mode_, "saveSteamVR", Q_ARG(QString, host),
                              Q_ARG(QString, port));
  }
  draft_.openTrackPort = endpoint_.port;
  _saveConfig();
}

QString VrTo3dConfigController::setNumber(const QString& key, const QString& text) {
  const std::string name = key.toStdString();
  const QString kept = isWholeNumberField(name) ? filterWholeNumber(text) : filterDecimal(text);
  draft_.numbers[name] = kept;
  if (name == "display_index") Q_EMIT changed();
  return kept;
}

void VrTo3dConfigController::setFlag(const QString& key, bool on) {
  draft_.flags[key.toStdString()] = on;
  Q_EMIT changed();
}

void VrTo3dConfigController::setName(const QString& key, const QString& name) {
  draft_.names[key.toStdString()] = name.isEmpty() ? std::nullopt : std::optional(name);
  Q_EMIT changed();
}

void VrTo3dConfigController::_addUserSetting() {
  draft_.userSettings.push_back({});
  Q_EMIT changed();
}

void VrTo3dConfigController::_removeUserSetting(int index) {
  if (index < 0 || index >= static_cast<int>(draft_.userSettings.size())) return;
  draft_.userSettings.erase(draft_.userSettings.begin() + index);
  Q_EMIT changed();
}

void VrTo3dConfigController::setUserSettingName(int index, const QString& field,
                                                const QString& name) {
  if (index < 0 || index >= static_cast<int>(draft_.userSettings.size())) return;
  auto& entry = draft_.userSettings[static_cast<std::size_t>(index)];
  const std::optional<QString> value = name.isEmpty() ? std::nullopt : std::optional(name);
  if (field == QLatin1String("loadKey")) entry.loadKey = value;
  if (field == QLatin1String("storeKey")) entry.storeKey = value;
  if (field == QLatin1String("keyType")) entry.keyType = value;
  Q_EMIT changed();
}

QString VrTo3dConfigController::setUserSettingText(int index, const QString& field,
                                                   const QString& text) {
  if (index < 0 || index >= static_cast<int>(draft_.userSettings.size())) return text;
  auto& entry = draft_.userSettings[static_cast<std::size_t>(index)];
  const QString kept = filterDecimal(text);
  // A text that is no number leaves the last number; a save reads the text only without one.
  if (field == QLatin1String("depth")) {
    entry.depthText = kept;
    if (auto value = parseReal(kept)) entry.depth = value;
  } else {
    entry.convergenceText = kept;
    if (auto value = parseReal(kept)) entry.convergence = value;
  }
  return kept;
}

void VrTo3dConfigController::_resetToDefaults() {
  loading_ = true;
  Q_EMIT changed();
  const auto reset = links_.json
                         ? links_.json->resetToDefaults()
                         : GameModeResult<void>(fail(GameModeError::Kind::Io, "No manager"));
  if (!reset) {
    links_.presentError(localized("gameModeConfigResetError", "Failed to reset config: {error}",
                                  {reset.error().text}));
    loading_ = false;
    Q_EMIT changed();
    return;
  }
  _loadConfig();
  links_.presentSuccess(localized("gameModeConfigResetSuccess", "Configuration reset to defaults"));
}

void VrTo3dConfigController::_openJsonFile() {
  if (links_.openFolder && links_.json) links_.openFolder(links_.json->folder());
}

QCoro::Task<void> VrTo3dConfigController::_selectDisplayForSteamVR() {
  QPointer<VrTo3dConfigController> self(this);
  if (links_.chooseMonitor) {
    auto choosing = links_.chooseMonitor(device_);
    co_await std::move(choosing);
    if (!self) co_return;
  }
  std::optional<int> index;
  if (links_.displayIndex) {
    auto asking = links_.displayIndex(device_);
    index = co_await std::move(asking);
    if (!self) co_return;
  }
  if (!index) {
    links_.presentError(localized("gameModeSelectDisplayFailed", "Failed to select display"));
    co_return;
  }
  draft_.numbers["display_index"] = QString::number(*index);
  Q_EMIT changed();
  _saveConfig();
}

}  // namespace app::features::game_mode
