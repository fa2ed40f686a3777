#include "app/features/ar_space/ar_space_buttons_controller.h"

#include "app/core/dialogs/presenters.h"
#include "app/core/page_opener.h"
#include "app/features/ar_space/log.h"
#include "app/services/app_mover.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/renderer_window_pointer.h"
#include "app/services/riridid_service.h"
#include "app/services/screen_links.h"

namespace app::features::ar_space {

using namespace services::screen_links;
namespace {

namespace server = ipc_messages::server_message;
using core::dialogs::UI;

void send(ipc_messages::ServerMessage message) {
  if (auto* r = riridid()) (void)r->sendMessageToRiRidid(std::move(message));
}

bool renderer_connected() {
  auto* r = riridid();
  return r != nullptr && r->isConnected();
}

}  // namespace

ArSpaceButtonsController::ArSpaceButtonsController(QObject* parent) : QObject(parent) {
  timer_.setInterval(kRepeat);
  connect(&timer_, &QTimer::timeout, this, &ArSpaceButtonsController::sendInput);
  if (auto* r = riridid()) {
    connect(r, &services::RiRididService::isConnectedChanged, this,
            &ArSpaceButtonsController::onConnectionChanged);
  }
  if (auto* b = bridge()) {
    connect(b, &services::native::NativeBridgeService::isVirtualDisplaySupportedChanged, this,
            &ArSpaceButtonsController::changed);
  }
  onConnectionChanged();
}

ArSpaceButtonsController::~ArSpaceButtonsController() {
  // A camera still moving stops with the card.
  stopInput(true);
}

void ArSpaceButtonsController::setTypes(const QStringList& types) {
  types_ = types;
  Q_EMIT changed();
}

bool ArSpaceButtonsController::connected() const { return renderer_connected(); }

bool ArSpaceButtonsController::showAddDesktop() const {
  auto* b = bridge();
  return types_.contains(QStringLiteral("addDesktop")) && b != nullptr &&
         b->isVirtualDisplaySupported();
}

void ArSpaceButtonsController::onConnectionChanged() {
  if (!renderer_connected()) stopInput(true);
  Q_EMIT changed();
}

void ArSpaceButtonsController::pressMove(int button) { setHeld(button, true); }
void ArSpaceButtonsController::releaseMove(int button) { setHeld(button, false); }

void ArSpaceButtonsController::setHeld(int button, bool held) {
  if (button < 0 || button >= static_cast<int>(held_.size())) return;
  held_[static_cast<std::size_t>(button)] = held;
  recomputeAndSend();
}

void ArSpaceButtonsController::recomputeAndSend() {
  const auto on = [&](MoveButton b) { return held_[b] ? 1.0f : 0.0f; };
  vector_ = {on(Left) - on(Right), on(Middle) - on(Top), on(Upper) - on(Lower)};
  if (vector_ == std::array<float, 3>{}) {
    stopInput();
    return;
  }
  if (!timer_.isActive()) {
    timer_.start();
    Q_EMIT movingChanged();
  }
  sendInput();
}

void ArSpaceButtonsController::sendInput() {
  last_sent_ = vector_;
  if (!renderer_connected()) return;
  send(server::CameraMoveInput{vector_[0], vector_[1], vector_[2]});
}

void ArSpaceButtonsController::stopInput(bool forceZero) {
  const bool was_moving = timer_.isActive();
  timer_.stop();
  held_ = {};
  vector_ = {};
  if (last_sent_ != std::array<float, 3>{} || forceZero) sendInput();
  if (was_moving) Q_EMIT movingChanged();
}

void ArSpaceButtonsController::addMonitor() {
  if (auto* d = virtual_displays()) d->startAddVirtualDisplayFlow();
}

// The renderer does not answer these: the user is told that the command went out.
void ArSpaceButtonsController::recenter() {
  send(server::HotKeyAction{common_kox::data::HotKeyAction::Recenter});
  UI::presentSuccess(tr_text("arRecenterDone"));
}

void ArSpaceButtonsController::syncDisplays() {
  send(server::SyncDisplayPositions{});
  UI::presentSuccess(tr_text("arSyncDisplaysDone"));
}

void ArSpaceButtonsController::zoomOut() {
  send(server::ZoomOutCamera{});
  UI::presentSuccess(tr_text("arZoomOutDone"));
}

void ArSpaceButtonsController::enterRiRidid() {
  if (renderer_connected()) {
    // The renderer can place the pointer only once it has it: the pointer is brought to its
    // window first.
    if (auto moved = services::move_pointer_into_window_of(riridid()->processId()); !moved) {
      log()->warn(QStringLiteral("Could not move the pointer into the AR space: ") +
                  moved.error().text);
    }
    send(server::MoveMouseToRiRidid{});
  } else {
    UI::presentError(tr_text("arNotConnected"));
  }
}

void ArSpaceButtonsController::startCalibration() {
  UI::kDialog({.title = tr_text("arCalibrateTitle"),
               .message = tr_text("arCalibrateFlatSurface"),
               .confirmAction =
                   [](core::dialogs::DialogRoute& route) {
                     route.close();
                     send(server::StartCalibration{});
                   },
               .cancelLabel = tr_text("actionCancel"),
               .confirmLabel = tr_text("actionContinue")});
}

void ArSpaceButtonsController::sendKeyboardInput(const QString& key, bool pressed) {
  if (!renderer_connected()) return;
  send(server::KeyboardInput{key.toStdString(), pressed});
}

void ArSpaceButtonsController::openPage(const QString& page) { (void)core::openPage(page); }

void ArSpaceButtonsController::manageApps() {
  if (auto* mover = services::app_mover::registered()) mover->showAppMoverManually();
}

}  // namespace app::features::ar_space
