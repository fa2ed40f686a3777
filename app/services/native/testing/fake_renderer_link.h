#pragma once
// A renderer link for tests: the connection flag is set by the test, messages and stops are
// recorded.

#include <vector>

#include "app/services/native/renderer_link.h"

namespace app::services::native::testing {

class FakeRendererLink : public RendererLink {
 public:
  bool isConnected() const override { return connected; }
  void setConnected(bool value) {
    connected = value;
    Q_EMIT isConnectedChanged();
  }
  QCoro::Task<void> sendMessageToRiRidid(ipc_messages::ServerMessage message) override {
    sent.push_back(std::move(message));
    co_return;
  }
  QCoro::Task<void> stopRiRididProcessIfRunning() override {
    ++stops;
    co_return;
  }

  bool connected = false;
  std::vector<ipc_messages::ServerMessage> sent;
  int stops = 0;
};

}  // namespace app::services::native::testing
