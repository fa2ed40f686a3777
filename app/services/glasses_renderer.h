#pragma once
// What the glasses screens (tuning, on-screen display, WebXR host) use of the renderer's owner:
// the link flags, the renderer's glasses settings and events, sending commands, and starting and
// stopping a server mode. `of` wraps the app's RiRididService; tests use a fake.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/services/ar_server.h"
#include "app/services/native/native_core_api.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/ipc_messages/server_message.h"

namespace app::services {

class RiRididService;

class GlassesRenderer : public QObject {
  Q_OBJECT

 public:
  using FusionListener = std::function<void(const ar_driver_utils::FusionEvent&)>;

  using QObject::QObject;

  /// The app's renderer service behind this interface; the service must outlive the result.
  static std::shared_ptr<GlassesRenderer> of(services::RiRididService& service);
  /// The locator's RiRididService, or null when none is registered.
  static std::shared_ptr<GlassesRenderer> fromLocator();

  virtual bool isConnected() const = 0;
  virtual bool isStarting() const = 0;
  virtual std::optional<ar_driver_utils::GlassesSettingsUpdate> glassesSettings() const = 0;
  /// Hands the message to the link; send failures are logged by the service.
  virtual QCoro::Task<void> sendMessageToRiRidid(ipc_messages::ServerMessage message) = 0;
  virtual QCoro::Task<void> syncGlassesSettingsFromRiRidid() = 0;
  /// Starts a server mode; true when a renderer runs afterwards (the service shows its own
  /// failures).
  virtual QCoro::Task<bool> startArServer(QString feature, services::native::ArDevice device,
                                          services::ArServerType server,
                                          services::ArServerArgs args) = 0;
  /// Stops the renderer with the service's defaults.
  virtual QCoro::Task<void> stopRiRididProcessIfRunning() = 0;
  /// Glasses events while the returned subscription is kept.
  virtual std::shared_ptr<void> fusionEvents(FusionListener listener) = 0;

  /// A glasses command, sent without waiting.
  void sendGlassesCommand(ar_driver_utils::FusionCommand command);

 Q_SIGNALS:
  void isConnectedChanged();
  void isStartingChanged();
  void glassesSettingsChanged();
  /// The renderer ended by itself with `code`; `lastLine` is the last line it wrote.
  void ended(int code, const QString& lastLine);
};

}  // namespace app::services
