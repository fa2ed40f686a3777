#pragma once
// A renderer owner for the tests of screens that reach the renderer through GlassesRenderer: the
// test sets the link flags and the reported settings, pushes glasses events and sees every
// message, start and stop.

#include <memory>
#include <optional>
#include <vector>

#include "app/services/glasses_renderer.h"

namespace app::testing {

class FakeGlassesRenderer : public services::GlassesRenderer {
 public:
  struct Start {
    QString feature;
    services::ArServerType server;
    services::ArServerArgs args;
  };

  bool isConnected() const override { return connected; }
  bool isStarting() const override { return starting; }
  std::optional<ar_driver_utils::GlassesSettingsUpdate> glassesSettings() const override {
    return settings;
  }
  QCoro::Task<void> sendMessageToRiRidid(ipc_messages::ServerMessage message) override {
    sent.push_back(std::move(message));
    co_return;
  }
  QCoro::Task<void> syncGlassesSettingsFromRiRidid() override {
    ++syncs;
    co_return;
  }
  QCoro::Task<bool> startArServer(QString feature, services::native::ArDevice,
                                  services::ArServerType server,
                                  services::ArServerArgs args) override {
    starts.push_back({std::move(feature), server, std::move(args)});
    co_return start_succeeds;
  }
  QCoro::Task<void> stopRiRididProcessIfRunning() override {
    ++stops;
    if (connected) setConnected(false);
    co_return;
  }
  std::shared_ptr<void> fusionEvents(FusionListener listener) override {
    auto held = std::make_shared<FusionListener>(std::move(listener));
    listeners.push_back(held);
    return held;
  }

  void setConnected(bool value) {
    connected = value;
    if (!value) settings.reset();
    Q_EMIT isConnectedChanged();
  }
  void setStarting(bool value) {
    starting = value;
    Q_EMIT isStartingChanged();
  }
  void report(ar_driver_utils::GlassesSettingsUpdate update) {
    settings = std::move(update);
    Q_EMIT glassesSettingsChanged();
  }
  /// Delivers `event` to every listener still subscribed.
  void push(const ar_driver_utils::FusionEvent& event) {
    for (const auto& weak : listeners) {
      if (auto listener = weak.lock()) (*listener)(event);
    }
  }
  int liveListeners() const {
    int n = 0;
    for (const auto& weak : listeners) n += !weak.expired();
    return n;
  }
  /// The glasses commands among the sent messages, in order.
  std::vector<ar_driver_utils::FusionCommand> commands() const {
    std::vector<ar_driver_utils::FusionCommand> out;
    for (const auto& message : sent) {
      if (const auto* command = std::get_if<ipc_messages::server_message::GlassesCommand>(&message))
        out.push_back(command->command);
    }
    return out;
  }

  bool connected = false;
  bool starting = false;
  bool start_succeeds = true;
  std::optional<ar_driver_utils::GlassesSettingsUpdate> settings;
  std::vector<ipc_messages::ServerMessage> sent;
  std::vector<Start> starts;
  int syncs = 0;
  int stops = 0;
  std::vector<std::weak_ptr<FusionListener>> listeners;
};

}  // namespace app::testing
