// RiRididService, the link side: the link server, the renderer's messages, sending commands and
// the immersive assets passed to every start.
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/signal_or_gone.h"
#include "app/services/log.h"
#include "app/services/riridid_service.h"
#include "shared/common_kox/numeric.h"

namespace app::services {
namespace {

constexpr int kServerStartTries = 2;

std::string message_text(const ipc_messages::ClientMessage& message) {
  return ipc_messages::write_client_message(message).value_or("(unprintable message)");
}

std::string assets_text(const std::vector<common_kox::data::ImmersiveAsset>& assets) {
  std::string text = "[";
  for (const auto& asset : assets) {
    if (text.size() > 1) text += ", ";
    text += asset.to_json().value_or(asset.name);
  }
  return text + "]";
}

}  // namespace

QCoro::Task<RiRididService*> RiRididService::init() {
  auto service = co_await api_.socket_service_new();
  if (!service) {
    log()->error("ArSocket: Error: {}", service.error().display());
    co_return this;
  }
  server_service_ = *service;
  _startIpcServer();
  refreshImmersiveAssets();
  co_return this;
}

QCoro::Task<void> RiRididService::_startIpcServer() {
  // The sink must exist before the server starts: the server refuses to start without it.
  client_messages_ = api_.socket_service_client_messages(server_service_);
  client_messages_.listen(
      [this](const ipc_messages::ClientMessage& message) { _handleRiRididMessage(message); },
      [](const native::NativeError& error) {
        log()->error("ArSocket: Error: {}", error.display());
      },
      [] { log()->info("ArSocket: Done"); });
  // Runs on after `init` has returned: it must notice a service that is gone meanwhile. The wait
  // goes with the service, which ends this start at once.
  const QPointer<RiRididService> self(this);
  if (!co_await core::wait_or_gone(this, delays_.ipcServerStart)) co_return;
  for (int attempt = 0; self && attempt < kServerStartTries; ++attempt) {
    auto started = co_await api_.socket_service_start_server(server_service_);
    if (!self) co_return;
    if (started) {
      log()->info("ArSocket: Server started");
      co_return;
    }
    log()->error("ArSocket: Error: {}", started.error().display());
  }
  if (!self) co_return;
  core::dialogs::Presenters::shared().presentErrorDialog(core::dialogs::error_value(
      core::l10n::S::instance().text(QStringLiteral("arSocketStartFailed"))));
}

void RiRididService::_handleRiRididMessage(const ipc_messages::ClientMessage& message) {
  namespace cm = ipc_messages::client_message;
  if (message.is<cm::Connected>()) {
    setStarting(false);
    setConnections(connections_ + 1);
    return;
  }
  if (message.is<cm::Disconnected>()) {
    // Several renderers may overlap while one replaces another, and Connected/Disconnected name
    // none of them: the link is up while any connection is.
    setStarting(false);
    if (unseen_disconnects_ > 0) {
      --unseen_disconnects_;
    } else {
      setConnections(connections_ - 1);
    }
    if (!isConnected() && glasses_settings_) {
      glasses_settings_.reset();
      Q_EMIT glassesSettingsChanged();
    }
    return;
  }
  log()->info("ArSocket: ClientMessage: {}", message_text(message));
  std::visit(
      [this](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, cm::GlassesSettingsChanged>) {
          glasses_settings_ = m.settings;
          Q_EMIT glassesSettingsChanged();
        } else if constexpr (std::is_same_v<M, cm::GlassesFusionEvent>) {
          // Listeners get it on a later turn of the loop, as a broadcast does.
          std::vector<std::shared_ptr<FusionListener>> listeners;
          for (const auto& weak : fusion_listeners_) {
            if (auto listener = weak.lock()) listeners.push_back(std::move(listener));
          }
          std::erase_if(fusion_listeners_, [](const auto& weak) { return weak.expired(); });
          QTimer::singleShot(0, this, [listeners, event = m.event] {
            for (const auto& listener : listeners) (*listener)(event);
          });
          if (const auto* stat =
                  std::get_if<ar_driver_utils::fusion_event::VitureStatReport>(&m.event)) {
            _handleVitureReportStat(stat->success);
          }
        } else if constexpr (std::is_same_v<M, cm::CalibrationStarted>) {
          setCalibrating(true);
        } else if constexpr (std::is_same_v<M, cm::CalibrationComplete>) {
          setCalibrating(false);
          core::dialogs::Presenters::shared().presentSuccess(
              core::l10n::S::instance().text(QStringLiteral("arCalibrationCompleted")));
        } else if constexpr (std::is_same_v<M, cm::BringAppToCurrentDisplay>) {
          log()->debug("Triggering App Mover at current display cursor");
          Q_EMIT bringAppToCurrentDisplayRequested();
        } else if constexpr (std::is_same_v<M, cm::CopyDisplay>) {
          if (onCopyDisplay) onCopyDisplay(m.window);
        } else if constexpr (std::is_same_v<M, cm::RemoveDisplay>) {
          if (onRemoveDisplay) onRemoveDisplay(m.window);
        } else if constexpr (std::is_same_v<M, cm::RemoveAllDisplays>) {
          Q_EMIT removeAllDisplaysRequested();
        } else if constexpr (std::is_same_v<M, cm::AddDisplay>) {
          // Sizes from the renderer are cut toward zero; NaN and negative values give 0, which
          // the display service refuses like any size it cannot make.
          Q_EMIT addDisplayRequested(common_kox::saturating_cast<std::uint32_t>(m.width),
                                     common_kox::saturating_cast<std::uint32_t>(m.height));
        }
      },
      static_cast<const ipc_messages::ClientMessage::variant&>(message));
}

std::shared_ptr<void> RiRididService::fusionEvents(FusionListener listener) {
  auto subscription = std::make_shared<FusionListener>(std::move(listener));
  fusion_listeners_.push_back(subscription);
  return subscription;
}

void RiRididService::_handleVitureReportStat(bool sent) {
  log()->debug("Viture report stat: {}", sent);
  if (sent) enable_stat_ = false;
}

QCoro::Task<void> RiRididService::sendMessageToRiRidid(ipc_messages::ServerMessage message) {
  auto sent = co_await api_.socket_service_send_event(server_service_, message);
  if (!sent) log()->error("SendServerMessageError: {}", sent.error().display());
}

QCoro::Task<void> RiRididService::syncGlassesSettingsFromRiRidid() {
  if (!isConnected()) co_return;
  // Named first: GCC 12 can destroy a temporary argument of an awaited call twice.
  ipc_messages::ServerMessage sync = ipc_messages::server_message::SyncGlassesSettings{};
  co_await sendMessageToRiRidid(std::move(sync));
}

void RiRididService::setImmersiveAssets(std::vector<common_kox::data::ImmersiveAsset> assets) {
  immersive_assets_ = std::move(assets);
  log()->debug("Setting immersive assets: {}", assets_text(immersive_assets_));
  storage_.setImmersiveAssets(immersive_assets_);
  Q_EMIT immersiveAssetsChanged();
}

void RiRididService::refreshImmersiveAssets() {
  auto assets = storage_.immersiveAssets();
  std::erase_if(assets, [](const common_kox::data::ImmersiveAsset& asset) {
    return !QFileInfo(QString::fromStdString(asset.path)).isFile();
  });
  setImmersiveAssets(std::move(assets));
}

}  // namespace app::services
