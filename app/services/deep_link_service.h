#pragma once
// Links of the "orvelxr" URL scheme: "orvelxr://steamvr" and "orvelxr://webxr" open the game-mode
// screen for the glasses in use and start that mode. The start link comes from the program's
// arguments; a link opened while the program runs is handed over by the runner through
// `receiveArguments` (the arguments of the second launch) or `receiveLink`, on the event loop.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/deep_link_parsing.h"
#include "native_core/api/models/ar_device.h"
#include "platform/url_scheme.h"

namespace app::services {

using native_core::api::models::ArDevice;

/// What the service reaches of the others; each is called when needed, so the services behind
/// them may be registered after this one. The first five fall back to the locator's
/// `RiRididService` and `NativeBridgeService` when empty; the others say their own fallback.
struct DeepLinkServiceLinks {
  /// `RiRididService.isConnected || RiRididService.isStarting`.
  std::function<bool()> renderer_busy;
  /// The glasses in use (`NativeBridgeService.selectedDevice`), its setter, `arDevices` and
  /// `refreshArDevices`.
  std::function<std::optional<ArDevice>()> connected_device;
  std::function<void(const ArDevice&)> set_connected_device;
  std::function<std::vector<ArDevice>()> ar_devices;
  std::function<QCoro::Task<void>()> refresh_ar_devices;
  /// Shows an error message; `UI.presentError` when empty.
  std::function<void(const QString&)> present_error;
  /// The localised text of a key; the process's table (`S`) when empty.
  std::function<QString(const char* key)> text;
  /// Replaces the current location by the named route "game-mode" with
  /// auto_start_service=`service` and `device` as its extra object; false when the root
  /// navigator has no mounted context.
  std::function<bool(const QString& service, const ArDevice& device)> open_game_mode;
  /// Runs the step after the next frame; when empty, after the main window's next frame (the
  /// next turn of the event loop while there is no main window).
  std::function<void(std::function<void()>)> after_next_frame;
  /// The start link; taken from the program's arguments when empty.
  std::function<std::optional<QString>()> start_link;
  /// The program the scheme opens; the running one when empty.
  QString executable;
  /// The scheme registry; the process's one when empty.
  std::shared_ptr<platform::UrlScheme> url_scheme;
  /// The pause between two looks for glasses.
  std::chrono::milliseconds device_wait{1000};
};

class DeepLinkService : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool waitingForGlasses READ waitingForGlasses NOTIFY waitingForGlassesChanged)

 public:
  explicit DeepLinkService(DeepLinkServiceLinks links, QObject* parent = nullptr);

  /// Handles the start link (after the next frame) and registers the URL scheme.
  DeepLinkService* init();

  /// The link among a launch's arguments: the first one that is, as a whole, a link of the
  /// scheme and passes `acceptedLink`.
  static std::optional<QUrl> linkFromArguments(const QStringList& arguments);
  /// The link of `text` when it is at most kMaxDeepLinkBytes long, parses strictly and has the
  /// scheme; none (logged) otherwise.
  static std::optional<QUrl> acceptedLink(const QString& text);

  /// True, after telling the user, when the renderer runs or is starting.
  bool isArServerAlreadyActive();

  /// Whether a link waits for glasses: the virtual device, if it is the one in use, does not
  /// count as connected meanwhile.
  bool waitingForGlasses() const { return glasses_waits_ > 0; }

 Q_SIGNALS:
  void waitingForGlassesChanged();

 public Q_SLOTS:
  /// The arguments of a second launch, forwarded by the runner.
  void receiveArguments(const QStringList& arguments);
  /// One link opened while the program runs.
  void receiveLink(const QString& link);

 private:
  enum class Mode { SteamVR, WebXR };
  void schedule(const QUrl& link);
  void registerWindowsUrlSchemeIfRequired();
  QCoro::Task<void> handleDeepLink(QUrl link);
  QCoro::Task<void> start(Mode mode);
  QCoro::Task<std::optional<ArDevice>> getSelectedDevice();
  /// Up to ten looks for glasses in the device list, one refresh and pause apart.
  QCoro::Task<std::optional<ArDevice>> waitForGlasses();
  bool renderer_busy() const;
  std::optional<ArDevice> connected_device() const;
  void set_connected_device(const ArDevice& device) const;
  std::vector<ArDevice> ar_devices() const;
  QCoro::Task<void> refresh_ar_devices() const;
  QString text(const char* key, const char* english) const;
  void present_error(const QString& message) const;

  DeepLinkServiceLinks links_;
  // Links that wait for glasses now; each link waits on its own.
  int glasses_waits_ = 0;
};

/// Whether a link of the located deep-link service waits for glasses while `device`, the virtual
/// device, is in use: a header must not call it connected then.
bool awaiting_glasses_instead_of(const ArDevice& device);

}  // namespace app::services
