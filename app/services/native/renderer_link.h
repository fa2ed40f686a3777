#pragma once
// What the native services need of the renderer's owner (RiRididService): whether a renderer is
// connected, a way to send it a message, and a way to stop it.

#include <QObject>

#include <QCoro/QCoroTask>

#include "shared/ipc_messages/server_message.h"

namespace app::services::native {

class RendererLink : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual bool isConnected() const = 0;
  /// Hands the message to the link; completes once it is handed over. Failures are the link's.
  virtual QCoro::Task<void> sendMessageToRiRidid(ipc_messages::ServerMessage message) = 0;
  /// Stops a running renderer with the default arguments.
  virtual QCoro::Task<void> stopRiRididProcessIfRunning() = 0;

 Q_SIGNALS:
  void isConnectedChanged();
};

}  // namespace app::services::native
