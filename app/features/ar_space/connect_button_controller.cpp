#include "app/features/ar_space/connect_button_controller.h"

#include <QPointer>
#include <QTimer>

#include "app/core/dialogs/presenters.h"
#include "app/features/ar_space/log.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/riridid_service.h"
#include "app/services/screen_links.h"
#include "app/services/storage_service.h"

namespace app::features::ar_space {

using namespace services::screen_links;
namespace {

using core::dialogs::UI;

}  // namespace

ConnectButtonController::ConnectButtonController(QObject* parent)
    : QObject(parent),
      tooltip_(new core::dialogs::CustomTooltipController(
          [](const QString& name) {
            auto* s = storage();
            return s != nullptr && s->canShowTooltip(name);
          },
          [this] { Q_EMIT tooltipDone(); },
          [](const QString& name, bool show) {
            if (auto* s = storage()) s->setCanShowTooltip(name, show);
          },
          this)) {
  if (auto* r = riridid()) {
    connect(r, &services::RiRididService::isConnectedChanged, this,
            &ConnectButtonController::changed);
    connect(r, &services::RiRididService::isStartingChanged, this,
            &ConnectButtonController::changed);
  }
  QTimer::singleShot(std::chrono::seconds(1), this, [this] { tooltip_->showTooltip(); });
}

bool ConnectButtonController::connecting() const {
  auto* r = riridid();
  return r != nullptr && r->isStarting();
}

bool ConnectButtonController::connected() const {
  auto* r = riridid();
  return r != nullptr && r->isConnected();
}

QString ConnectButtonController::calibrationDialogKey() {
  auto* b = bridge();
  if (b == nullptr || !b->selectedDevice()) return QStringLiteral("calibrate_null");
  return QStringLiteral("calibrate_%1").arg(b->selectedDevice()->vendor_id);
}

void ConnectButtonController::onConnectTap() {
  auto* r = riridid();
  if (r == nullptr) return;
  if (connecting()) {
    UI::presentError(tr_text("arDisconnected"));
  } else if (!connected()) {
    const QString key = calibrationDialogKey();
    log()->debug(QStringLiteral("Unique key: ") + key);
    auto* s = storage();
    core::dialogs::InfoDialogSwitches switches{
        [s](const QString& name) { return s == nullptr || s->canShowInfoDialog(name); },
        [s](const QString& name, bool show) {
          if (s != nullptr && !show) s->setShowInfoDialog(name);
        }};
    QPointer<ConnectButtonController> self(this);
    UI::presentInformationalDialog({.title = tr_text("arCalibrateTitle"),
                                    .message = tr_text("arCalibrateInfoContent"),
                                    .dialogName = key},
                                   switches, [self] {
                                     if (self) Q_EMIT self->launchRequested();
                                   });
    return;
  }
  (void)r->stopRiRididProcessIfRunning(false);
}

}  // namespace app::features::ar_space
