#include "app/features/glasses/glasses_osd_controller.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

#include "app/core/dialogs/presenters.h"
#include "app/features/glasses/log.h"
#include "app/services/localized_text.h"

namespace app::features::glasses {
namespace {

namespace fe = ar_driver_utils::fusion_event;
namespace fc = ar_driver_utils::fusion_command;
using ar_driver_utils::FusionCommand;

const char* type_name(OsdControlType type) {
  switch (type) {
    case OsdControlType::slider:
      return "slider";
    case OsdControlType::toggle:
      return "toggle";
    case OsdControlType::dropdown:
      return "dropdown";
  }
  return "slider";
}

QString kind_text(GlassSettingKind kind) {
  const auto name = json_names(kind)[static_cast<std::size_t>(kind)];
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<GlassSettingKind> kind_from(int kind) {
  if (kind < 0 || kind > static_cast<int>(GlassSettingKind::NativeDisplayDistance))
    return std::nullopt;
  return static_cast<GlassSettingKind>(kind);
}

}  // namespace

GlassesOsdController::GlassesOsdController(QObject* parent) : QObject(parent) {}

GlassesOsdController::GlassesOsdController(std::shared_ptr<GlassesRenderer> renderer,
                                           services::native::ArDevice device, QObject* parent)
    : QObject(parent), renderer_(std::move(renderer)), device_(std::move(device)) {
  init();
}

GlassesOsdController::~GlassesOsdController() {
  subscription_.reset();
  // Leaving the screen ends the server mode, also when no connection was started.
  if (renderer_) (void)renderer_->stopRiRididProcessIfRunning();
}

void GlassesOsdController::setDevice(const QVariant& device) {
  if (device.canConvert<services::native::ArDevice>())
    device_ = device.value<services::native::ArDevice>();
  Q_EMIT changed();
}

void GlassesOsdController::componentComplete() {
  if (renderer_) return;
  renderer_ = GlassesRenderer::fromLocator();
  init();
}

void GlassesOsdController::init() {
  if (!renderer_) return;
  QPointer<GlassesOsdController> self(this);
  subscription_ = renderer_->fusionEvents([self](const ar_driver_utils::FusionEvent& event) {
    if (self) self->onFusionEvent(event);
  });
  connect(renderer_.get(), &GlassesRenderer::isConnectedChanged, this,
          &GlassesOsdController::onRendererConnectionChanged);
  connect(renderer_.get(), &GlassesRenderer::isStartingChanged, this,
          &GlassesOsdController::changed);
}

void GlassesOsdController::onRendererConnectionChanged() {
  if (glasses_name_ && !renderer_->isConnected()) {
    (void)disconnectedServer();
    status_ = services::localized("glassesOsdDisconnected", "Glasses disconnected");
  }
  Q_EMIT changed();
}

void GlassesOsdController::onFusionEvent(const ar_driver_utils::FusionEvent& event) {
  if (const auto* connected = std::get_if<fe::GlassConnected>(&event)) {
    glasses_name_ = QString::fromStdString(connected->name);
  } else if (std::holds_alternative<fe::GlassDisconnected>(event)) {
    forgetGlasses();
  } else if (const auto* supported = std::get_if<fe::SupportedGlassSettings>(&event)) {
    settings_received_ = true;
    setSupportedLevels(levels_, supported->settings);
    for (const auto& [kind, top] : levels_) {
      renderer_->sendGlassesCommand(FusionCommand{fc::ReadGlassSetting{kind}});
    }
  } else if (const auto* setting = std::get_if<fe::GlassSetting>(&event)) {
    values_[ar_driver_utils::kind_of(setting->setting)] = setting->setting;
  } else if (const auto* failed = std::get_if<fe::GlassSettingReadFailed>(&event)) {
    log()->debug(QStringLiteral("Glass setting read failed: %1").arg(kind_text(failed->kind)));
  } else if (const auto* error = std::get_if<fe::Error>(&event)) {
    core::dialogs::UI::presentError(QString::fromStdString(error->text));
  }
  Q_EMIT changed();
}

void GlassesOsdController::forgetGlasses() {
  glasses_name_.reset();
  settings_received_ = false;
  levels_.clear();
  values_.clear();
}

void GlassesOsdController::startConnection() { (void)startedConnection(); }

QCoro::Task<void> GlassesOsdController::startedConnection() {
  if (!renderer_ || renderer_->isStarting()) co_return;
  status_.reset();
  Q_EMIT changed();
  auto renderer = renderer_;
  // The service reports its own failures; nothing escapes it.
  (void)co_await renderer->startArServer(QStringLiteral("glassesOsd"), device_,
                                         services::ArServerType::osdControls,
                                         services::OsdControlsArgs{});
}

void GlassesOsdController::disconnectServer() { (void)disconnectedServer(); }

QCoro::Task<void> GlassesOsdController::disconnectedServer() {
  if (!renderer_) co_return;
  QPointer<GlassesOsdController> self(this);
  auto renderer = renderer_;
  co_await renderer->stopRiRididProcessIfRunning();
  if (!self) co_return;
  forgetGlasses();
  Q_EMIT changed();
}

void GlassesOsdController::refreshSettings() {
  if (renderer_) renderer_->sendGlassesCommand(FusionCommand{fc::QuerySupportedGlassSettings{}});
}

void GlassesOsdController::applySetting(const GlassSetting& setting) {
  // The control shows the new value before the glasses confirm it.
  values_[ar_driver_utils::kind_of(setting)] = setting;
  Q_EMIT changed();
  if (renderer_) renderer_->sendGlassesCommand(FusionCommand{fc::ApplyGlassSetting{setting}});
}

void GlassesOsdController::applyLevel(int kind, double level) {
  const auto k = kind_from(kind);
  if (!k || std::isnan(level)) return;
  const double bounded = std::clamp(level, 0.0, 255.0);
  if (auto setting = settingForLevel(*k, static_cast<int>(std::lround(bounded))))
    applySetting(*setting);
}

void GlassesOsdController::applyChoice(int kind, int index) {
  const auto k = kind_from(kind);
  if (!k) return;
  if (auto setting = settingForChoice(*k, index)) applySetting(*setting);
}

QVariantList GlassesOsdController::controls() const {
  QVariantList out;
  for (const auto& control : controlList()) {
    QStringList options;
    for (const char* key : control.options) options << services::localized(key, key);
    out.push_back(
        QVariantMap{{QStringLiteral("kind"), static_cast<int>(control.kind)},
                    {QStringLiteral("label"), services::localized(labelKey(control.kind), "")},
                    {QStringLiteral("type"), QString::fromLatin1(type_name(control.type))},
                    {QStringLiteral("max"), control.max},
                    {QStringLiteral("divisions"), control.divisions},
                    {QStringLiteral("value"), control.value},
                    {QStringLiteral("options"), options}});
  }
  return out;
}

}  // namespace app::features::glasses
