#include "app/services/deep_link_service.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/core/window_manager.h"
#include "app/services/localized_text.h"
#include "app/services/log.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/riridid_service.h"

namespace app::services {
namespace {

constexpr int kDeviceAttempts = 10;

bool is_virtual(const ArDevice& device) {
  return device.device_type.is<ar_driver_utils::ar_device::Virtual>();
}

QString device_text(const ArDevice& device) {
  return QStringLiteral("%1 (%2, %3)")
      .arg(QString::fromStdString(device.name), QString::fromStdString(device.brand),
           QString::fromStdString(device.id));
}

}  // namespace

bool awaiting_glasses_instead_of(const ArDevice& device) {
  const auto* links = core::Locator::instance().find<DeepLinkService>();
  return links != nullptr && links->waitingForGlasses() && is_virtual(device);
}

DeepLinkService::DeepLinkService(DeepLinkServiceLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {}

DeepLinkService* DeepLinkService::init() {
  std::optional<QUrl> start;
  if (links_.start_link) {
    if (const auto text = links_.start_link()) start = acceptedLink(*text);
  } else {
    start = linkFromArguments(QCoreApplication::arguments().mid(1));
  }
  if (start) {
    log()->debug(QStringLiteral("Initial deep link: %1").arg(start->toString()));
    schedule(*start);
  }
  registerWindowsUrlSchemeIfRequired();
  return this;
}

std::optional<QUrl> DeepLinkService::linkFromArguments(const QStringList& arguments) {
  if (const auto argument = deep_links::link_argument(arguments)) return acceptedLink(*argument);
  return std::nullopt;
}

std::optional<QUrl> DeepLinkService::acceptedLink(const QString& text) {
  auto url = deep_links::accepted_link(text);
  if (!url) {
    log()->debug(url.error().text);
    return std::nullopt;
  }
  return *url;
}

void DeepLinkService::receiveArguments(const QStringList& arguments) {
  if (const auto link = linkFromArguments(arguments)) schedule(*link);
}

void DeepLinkService::receiveLink(const QString& link) {
  if (const auto url = acceptedLink(link)) schedule(*url);
}

void DeepLinkService::schedule(const QUrl& link) {
  QPointer<DeepLinkService> self(this);
  auto step = [self, link] {
    if (self) self->handleDeepLink(link);
  };
  if (links_.after_next_frame) {
    links_.after_next_frame(std::move(step));
    return;
  }
  QQuickWindow* window = core::WindowManager::shared().window();
  if (window == nullptr) {
    QTimer::singleShot(0, this, std::move(step));
    return;
  }
  // The services, the texts and the router all exist once the main window has drawn a frame
  // (the start-up shows it last). The frame may be swapped on the render thread; the step runs
  // on the event loop.
  connect(window, &QQuickWindow::frameSwapped, this, std::move(step),
          static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
  if (window->isVisible()) window->update();
}

void DeepLinkService::registerWindowsUrlSchemeIfRequired() {
  auto registry = links_.url_scheme ? links_.url_scheme : platform::url_scheme();
  const QString executable =
      links_.executable.isEmpty() ? QCoreApplication::applicationFilePath() : links_.executable;
  const auto registered = registry->register_handler(
      {std::string(kUrlScheme.data(), static_cast<std::size_t>(kUrlScheme.size())), "OrvelXR",
       executable.toStdString()});
  if (registered) {
    log()->debug(QStringLiteral("URL scheme registered: orvelxr"));
  } else {
    log()->debug(QString::fromStdString(registered.error().text));
  }
}

QCoro::Task<void> DeepLinkService::handleDeepLink(QUrl link) {
  log()->info(QStringLiteral("AppDeepLink: %1").arg(link.toString()));
  const QString host = link.host().toLower();
  if (host.contains(QLatin1String("steamvr"))) {
    co_await start(Mode::SteamVR);
  } else if (host.contains(QLatin1String("webxr"))) {
    co_await start(Mode::WebXR);
  } else {
    log()->info(
        QStringLiteral("AppDeepLink: no action for \"%1\"; only steamvr and webxr links act")
            .arg(host));
  }
}

QCoro::Task<void> DeepLinkService::start(Mode mode) {
  const bool steamvr = mode == Mode::SteamVR;
  log()->debug(steamvr ? QStringLiteral("Starting SteamVR") : QStringLiteral("Starting WebXR"));
  if (isArServerAlreadyActive()) co_return;
  QPointer<DeepLinkService> self(this);
  const auto device = co_await getSelectedDevice();
  if (!self || !device) co_return;
  const QString service = steamvr ? QStringLiteral("steamvr") : QStringLiteral("webxr");
  if (!links_.open_game_mode || !links_.open_game_mode(service, *device)) {
    log()->error(QStringLiteral("No context found"));
  }
}

bool DeepLinkService::isArServerAlreadyActive() {
  if (!renderer_busy()) return false;
  present_error(text("commonAlreadyConnected", "Already connected, please stop this first"));
  return true;
}

QCoro::Task<std::optional<ArDevice>> DeepLinkService::getSelectedDevice() {
  QPointer<DeepLinkService> self(this);
  std::optional<ArDevice> device = connected_device();
  if (device && is_virtual(*device)) {
    // Said at once: the wait below is for glasses, which the virtual device does not stand for.
    present_error(text("deepLinkNeedsGlasses",
                       "SteamVR and WebXR need glasses: the virtual device cannot run them. "
                       "Waiting for glasses to be connected…"));
    device.reset();
  }
  if (!device) {
    if (++glasses_waits_ == 1) Q_EMIT waitingForGlassesChanged();
    device = co_await waitForGlasses();
    if (!self) co_return std::nullopt;
    if (--glasses_waits_ == 0) Q_EMIT waitingForGlassesChanged();
  }
  if (!device) {
    present_error(text("commonNoDeviceConnected", "No device connected, please connect a device"));
    co_return std::nullopt;
  }
  log()->debug(QStringLiteral("Selected device: %1").arg(device_text(*device)));
  co_return device;
}

QCoro::Task<std::optional<ArDevice>> DeepLinkService::waitForGlasses() {
  QPointer<DeepLinkService> self(this);
  for (int attempt = 0; attempt < kDeviceAttempts; ++attempt) {
    const auto devices = ar_devices();
    const auto glasses = std::find_if(devices.begin(), devices.end(),
                                      [](const ArDevice& d) { return !is_virtual(d); });
    if (glasses != devices.end()) {
      set_connected_device(*glasses);
      co_return *glasses;
    }
    log()->debug(QStringLiteral("Waiting for device to be available: %1").arg(attempt));
    co_await refresh_ar_devices();
    if (!self) co_return std::nullopt;
    co_await QCoro::sleepFor(links_.device_wait);
    if (!self) co_return std::nullopt;
  }
  co_return std::nullopt;
}

bool DeepLinkService::renderer_busy() const {
  if (links_.renderer_busy) return links_.renderer_busy();
  const auto* renderer = core::Locator::instance().find<RiRididService>();
  return renderer != nullptr && (renderer->isConnected() || renderer->isStarting());
}

std::optional<ArDevice> DeepLinkService::connected_device() const {
  if (links_.connected_device) return links_.connected_device();
  const auto* bridge = core::Locator::instance().find<native::NativeBridgeService>();
  return bridge != nullptr ? bridge->selectedDevice() : std::nullopt;
}

void DeepLinkService::set_connected_device(const ArDevice& device) const {
  if (links_.set_connected_device) {
    links_.set_connected_device(device);
  } else if (auto* bridge = core::Locator::instance().find<native::NativeBridgeService>()) {
    bridge->setSelectedDevice(device);
  }
}

std::vector<ArDevice> DeepLinkService::ar_devices() const {
  if (links_.ar_devices) return links_.ar_devices();
  const auto* bridge = core::Locator::instance().find<native::NativeBridgeService>();
  return bridge != nullptr ? bridge->arDevices() : std::vector<ArDevice>{};
}

QCoro::Task<void> DeepLinkService::refresh_ar_devices() const {
  if (links_.refresh_ar_devices) {
    co_await links_.refresh_ar_devices();
    co_return;
  }
  auto* bridge = core::Locator::instance().find<native::NativeBridgeService>();
  if (bridge == nullptr) co_return;
  // A failed look is only logged: the next attempt looks again.
  const auto refreshed = co_await bridge->refreshArDevices();
  if (!refreshed) {
    log()->error(QStringLiteral("Failed to refresh devices: %1")
                     .arg(QString::fromStdString(refreshed.error().display())));
  }
}

QString DeepLinkService::text(const char* key, const char* english) const {
  return links_.text ? links_.text(key) : localized(key, english);
}

void DeepLinkService::present_error(const QString& message) const {
  if (links_.present_error) {
    links_.present_error(message);
  } else {
    core::dialogs::UI::presentError(message);
  }
}

}  // namespace app::services
