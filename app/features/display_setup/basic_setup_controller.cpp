#include "app/features/display_setup/basic_setup_controller.h"

#include <QPointer>

#include "app/core/dialogs/presenters.h"
#include "app/services/monitor_texts.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/virtual_display_tables.h"
#include "app/services/riridid_service.h"
#include "app/services/screen_links.h"
#include "app/services/storage_service.h"

namespace app::features::display_setup {

using namespace services::monitor_texts;
namespace {

namespace server = ipc_messages::server_message;
using namespace services::screen_links;
using services::native::fixed_setups;

QCoro::Task<void> load_native_3dof(QPointer<BasicSetupController> view,
                                   services::native::ArDevice device,
                                   std::function<void(bool)> apply) {
  auto* b = bridge();
  if (b == nullptr) co_return;
  auto answer = co_await b->hasNativeUltrawideAnd3Dof(device);
  // Only while the view exists; a failed query leaves the switch hidden.
  if (view && answer) apply(*answer);
}

}  // namespace

BasicSetupController::BasicSetupController(QObject* parent) : QObject(parent) {
  if (auto* r = riridid()) {
    connect(r, &services::RiRididService::isConnectedChanged, this, &BasicSetupController::changed);
    connect(r, &services::RiRididService::isStartingChanged, this,
            &BasicSetupController::onStartingChanged);
  }
  if (auto* b = bridge()) {
    connect(b, &services::native::NativeBridgeService::riRididRenderingWindowsChanged, this,
            &BasicSetupController::changed);
    connect(b, &services::native::NativeBridgeService::renderingWindowsChanged, this,
            &BasicSetupController::changed);
  }
}

BasicSetupController::~BasicSetupController() {
  if (progress_) progress_->close();
}

void BasicSetupController::setDevice(const QVariant& device) {
  device_ = device;
  useNative3Dof_.reset();
  Q_EMIT changed();
}

void BasicSetupController::componentComplete() {
  if (auto device = device_of(device_)) {
    QPointer<BasicSetupController> self(this);
    (void)load_native_3dof(self, *device, [self](bool supported) {
      self->native3DofSupported_ = supported;
      Q_EMIT self->changed();
    });
  }
  onStartingChanged();
}

void BasicSetupController::onStartingChanged() {
  auto* r = riridid();
  const bool starting = r != nullptr && r->isStarting();
  if (starting && !progress_) {
    QPointer<BasicSetupController> self(this);
    std::vector<core::dialogs::DialogAction> actions{
        {tr_text("actionDisconnect"), [self](core::dialogs::DialogRoute&) {
           if (self) self->disconnectRiRidid();
         }}};
    if (core::dialogs::Presenters::shared().host() != nullptr) {
      progress_ = core::dialogs::Presenters::shared().showRoute(
          std::make_unique<core::dialogs::DialogRoute>(core::dialogs::DialogRoute::Kind::Progress,
                                                       QString(), QString(), std::move(actions),
                                                       false));
    }
  } else if (!starting && progress_) {
    progress_->close();
    progress_.reset();
  }
  Q_EMIT changed();
}

bool BasicSetupController::connected() const {
  auto* r = riridid();
  return r != nullptr && r->isConnected();
}

std::uint16_t BasicSetupController::productId() const {
  auto device = device_of(device_);
  return device ? device->product_id : 0;
}

bool BasicSetupController::useNative3Dof() const {
  if (!useNative3Dof_) {
    auto* s = storage();
    useNative3Dof_ = s != nullptr && s->getUseNative3Dof(productId());
  }
  return *useNative3Dof_;
}

void BasicSetupController::setUseNative3Dof(bool on) {
  useNative3Dof_ = on;
  if (auto* s = storage()) s->setUseNative3Dof(productId(), on);
  Q_EMIT changed();
}

bool BasicSetupController::basicModeOnly() const {
  auto* s = storage();
  return s != nullptr && s->basicModeOnly();
}

void BasicSetupController::setBasicModeOnly(bool on) {
  if (auto* s = storage()) s->setBasicModeOnly(on);
  Q_EMIT changed();
}

bool BasicSetupController::singleMonitor() const {
  auto* b = bridge();
  return b == nullptr || is_single_monitor(b->riRididRenderingWindows());
}

QVariantList BasicSetupController::layouts() const {
  QVariantList out;
  for (const auto& setup : fixed_setups()) {
    out.push_back(QVariantMap{
        {QStringLiteral("label"), services::native::display_name(setup.type)},
        {QStringLiteral("rows"), setup.rowsColumns.first},
        {QStringLiteral("columns"), setup.rowsColumns.second},
        {QStringLiteral("ultrawide"),
         setup.type == services::native::DisplayFixedSetupType::ultrawide219},
    });
  }
  return out;
}

void BasicSetupController::launchLayout(int index) {
  const auto setups = fixed_setups();
  auto* r = riridid();
  if (r == nullptr || index < 0 || index >= static_cast<int>(setups.size())) return;
  (void)r->startFixedSetupRiRidid(setups[static_cast<std::size_t>(index)].type, size_,
                                  useNative3Dof());
}

void BasicSetupController::setResolution(int index) {
  const auto& options = services::native::VirtualDisplayResolution::options();
  if (index < 0 || index >= static_cast<int>(options.size())) return;
  const auto& entry = options[static_cast<std::size_t>(index)];
  size_ = {entry.width, entry.height};
  Q_EMIT changed();
}

void BasicSetupController::setCurvature(double value) {
  curvature_ = value;
  Q_EMIT changed();
  if (auto* r = riridid()) {
    (void)r->sendMessageToRiRidid(server::SetBasicModeCurvature{static_cast<float>(value)});
  }
}

void BasicSetupController::setGap(double value) {
  gap_ = value;
  Q_EMIT changed();
  if (auto* r = riridid()) {
    (void)r->sendMessageToRiRidid(server::SetBasicModeGap{static_cast<float>(value)});
  }
}

void BasicSetupController::disconnectRiRidid() {
  if (auto* r = riridid()) (void)r->stopRiRididProcessIfRunning(true);
}

}  // namespace app::features::display_setup
