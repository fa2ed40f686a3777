#pragma once
// A deep-link service in the locator whose links wait for glasses while the virtual device is
// in use, for the screens whose header follows that wait. Register it before the screen.

#include <QCoreApplication>

#include <memory>

#include "app/core/locator.h"
#include "app/services/deep_link_service.h"
#include "platform/fake/fake_url_scheme.h"

namespace app::services::testing {

class WaitingDeepLink {
 public:
  /// `in_use`: the device that is connected when a link comes.
  explicit WaitingDeepLink(ArDevice in_use) {
    DeepLinkServiceLinks links;
    links.renderer_busy = [] { return false; };
    links.connected_device = [in_use] { return in_use; };
    links.set_connected_device = [](const ArDevice&) {};
    links.ar_devices = [in_use] { return std::vector<ArDevice>{in_use}; };
    links.refresh_ar_devices = []() -> QCoro::Task<void> { co_return; };
    links.present_error = [](const QString&) {};
    links.open_game_mode = [](const QString&, const ArDevice&) { return true; };
    links.after_next_frame = [](std::function<void()> step) { step(); };
    links.start_link = [] { return std::optional<QString>(); };
    links.url_scheme = std::make_shared<platform::FakeUrlScheme>();
    links.device_wait = std::chrono::milliseconds(1);
    service = &core::Locator::instance().add(std::make_unique<DeepLinkService>(std::move(links)),
                                             QStringLiteral("DeepLinkService"));
  }

  /// A steamvr link comes; it waits until the event loop has run its ten looks.
  void open() { service->receiveLink(QStringLiteral("orvelxr://steamvr")); }

  DeepLinkService* service = nullptr;
};

}  // namespace app::services::testing
