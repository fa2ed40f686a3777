#pragma once
// What the tests of the display screens (AR space, display setup, virtual displays, environments)
// build on: the app's services over the scripted native API, registered in the locator as
// start-up registers them, with monitors the test sets, and the messages the screens send to the
// renderer.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <memory>
#include <vector>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/renderer_requests.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/native/testing/native_test_records.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/riridid_service.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/temp_folder.h"

namespace app::testing {

using common_kox::data::RenderingWindow;
using services::native::ArDevice;
using services::native::testing::FakeNativeCoreApi;
using services::native::testing::monitor;

/// Glasses of the Virtual kind with a USB identity of their own.
inline ArDevice virtual_glasses(std::string id = "virtual-1") {
  ArDevice device;
  device.id = std::move(id);
  device.name = "Virtual Glasses";
  device.vendor_id = 0x3318;
  device.product_id = 0x0424;
  device.device_type = ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::Virtual{});
  return device;
}

class ScreenWorld {
 public:
  explicit ScreenWorld(std::vector<RenderingWindow> monitors = {}) : monitors(std::move(monitors)) {
    // Emptied first: the texts and the presenters below are the locator's too.
    auto& locator = core::Locator::instance();
    locator.clear();
    services::testing::app_log();
    core::l10n::S::instance().preheat(QStringLiteral("en"));
    core::dialogs::Presenters::shared().setHost(&host);
    api.answer_value<bool>("virtual_display_is_supported", true);
    api.answer<std::vector<RenderingWindow>>("common_monitor_handler_get_rendering_windows",
                                             [this] { return this->monitors; });
    api.answer<std::vector<std::uint32_t>>("virtual_display_get_virtual_display_ids",
                                           [this] { return virtual_ids; });
    files = &locator.add(
        std::make_unique<services::FileService>(
            services::UserFolders{folder / "cache", folder / "docs", folder / "data", folder / "P"},
            [](const QString&) { return true; }, [](const QString&) {}),
        QStringLiteral("FileService"));
    files->init();
    storage = &locator.add(std::make_unique<services::StorageService>(api),
                           QStringLiteral("StorageService"));
    (void)storage->init(std::make_shared<core::Preferences>(folder / "ui_preferences.json"));
    renderer = &locator.add(
        std::make_unique<services::RiRididService>(
            api, *storage, *files,
            services::RendererDelays{std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                                     std::chrono::milliseconds(500)}),
        QStringLiteral("RiRididService"));
    QCoro::waitFor(renderer->init());
    link = new services::native::RiRididRendererLink(*renderer, renderer);
    bridge = &locator.add(std::make_unique<services::native::NativeBridgeService>(api, *storage),
                          QStringLiteral("NativeBridgeService"));
    (void)QCoro::waitFor(bridge->init(*link));
    displays = &locator.add(std::make_unique<services::native::VirtualDisplayService>(
                                api, *link,
                                services::native::VirtualDisplayDelays{
                                    std::chrono::milliseconds(1), 2, 2,
                                    std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                                    std::chrono::milliseconds(1), std::chrono::milliseconds(1)}),
                            QStringLiteral("VirtualDisplayService"));
    (void)displays->init(*bridge);
    QCoro::waitFor(bridge->refreshAvailableMonitors());
  }
  ~ScreenWorld() {
    // The scripted answers and the services' short waits still under way end first: they
    // refer to this world.
    drain(std::chrono::milliseconds(100));
    auto& ui = core::dialogs::Presenters::shared();
    for (QObject* route : ui.dialogs()) qobject_cast<core::dialogs::DialogRoute*>(route)->close();
    while (ui.messages()->showing()) ui.messages()->dismiss();
    ui.setHost(nullptr);
    core::Locator::instance().clear();
    drain(std::chrono::milliseconds(20));
  }

  static void drain(std::chrono::milliseconds time) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < time.count()) QCoreApplication::processEvents();
  }

  /// The text of the message shown now ("" for none).
  QString message() const { return core::dialogs::Presenters::shared().messages()->currentText(); }

  /// The renderer's link comes up (or goes down), as native_core reports it. A renderer runs
  /// only with glasses selected, so some are selected first.
  void connect_renderer() {
    if (!bridge->selectedDevice()) bridge->setSelectedDevice(virtual_glasses());
    api.client_messages.push(
        ipc_messages::ClientMessage(ipc_messages::client_message::Connected{}));
    EXPECT_TRUE(services::testing::events_until([&] { return renderer->isConnected(); }));
    // What the service asks by itself of a new renderer is not the screens'.
    run_events();
    baseline = all_sent().size();
  }
  void disconnect_renderer() {
    api.client_messages.push(
        ipc_messages::ClientMessage(ipc_messages::client_message::Disconnected{}));
    (void)services::testing::events_until([&] { return !renderer->isConnected(); });
  }
  /// The messages handed to the link server since the renderer last connected.
  std::vector<ipc_messages::ServerMessage> sent() const {
    auto all = all_sent();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(baseline, all.size())), all.end()};
  }
  std::vector<ipc_messages::ServerMessage> all_sent() const {
    std::vector<ipc_messages::ServerMessage> out;
    for (auto& [handle, message] :
         api.args_of<services::native::SocketServiceHandle, ipc_messages::ServerMessage>(
             "socket_service_send_event")) {
      out.push_back(message);
    }
    return out;
  }
  void run_events() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  test_support::TempFolder folder;
  QObject host;
  FakeNativeCoreApi api;
  std::vector<RenderingWindow> monitors;
  std::vector<std::uint32_t> virtual_ids;
  std::size_t baseline = 0;
  services::FileService* files = nullptr;
  services::StorageService* storage = nullptr;
  services::RiRididService* renderer = nullptr;
  services::native::RiRididRendererLink* link = nullptr;
  services::native::NativeBridgeService* bridge = nullptr;
  services::native::VirtualDisplayService* displays = nullptr;
};

}  // namespace app::testing
