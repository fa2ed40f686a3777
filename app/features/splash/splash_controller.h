#pragma once
// The start checks behind the splash screen: accessibility, screen recording, the virtual display
// driver and the USB rules, each with the action that fixes it. When all pass the screen leaves
// by itself, for the app information screen on the very first start and for home afterwards.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/services/linux_rule_manager.h"

namespace app::services {
class StorageService;
namespace native {
class NativeCoreApi;
class NativeBridgeService;
}  // namespace native
}  // namespace app::services

namespace app::features::splash {

inline constexpr auto kAppInfoPage = "features/settings/AppInfoView.qml";
inline constexpr auto kHomePage = "features/home/HomeView.qml";

/// The four check results; none until a check has answered.
struct StartCheckResults {
  std::optional<bool> accessibility;
  std::optional<bool> screen_recording;
  std::optional<bool> driver;
  std::optional<bool> udev_rules;

  bool complete() const { return accessibility && screen_recording && driver && udev_rules; }
  /// Whether the app can go on. The USB rules do not hold it back: without glasses, or for a
  /// user who may not become root, the rest of the app works; glasses that cannot be opened for
  /// want of them are reported where they are listed.
  bool all_granted() const { return complete() && *accessibility && *screen_recording && *driver; }
  /// The blocks the screen lists, in its order: "driver", "screenRecording", "accessibility",
  /// "udev".
  QStringList missing() const;
};

/// What the checks use; `from_locator` fills it from the registered services.
struct SplashLinks {
  services::native::NativeCoreApi* api = nullptr;
  services::native::NativeBridgeService* bridge = nullptr;
  services::StorageService* storage = nullptr;
  /// The virtual display driver's folder, holding "installer.bat".
  QString driver_folder;
  /// Whether the driver is something the user installs here. Not on Linux: there is no installer,
  /// and virtual displays are handled without one.
  bool offers_driver_install = false;
  std::chrono::milliseconds driver_settle{2000};
  std::shared_ptr<services::LinuxRuleManager> rules;
  /// Replaces the whole navigation stack by `page`, without animation.
  std::function<void(const QString& page)> go;
  std::function<void(const QString& text)> copy_to_clipboard;

  static SplashLinks from_locator();
};

class SplashController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool checking READ checking NOTIFY resultsChanged)
  Q_PROPERTY(bool allGranted READ allGranted NOTIFY resultsChanged)
  Q_PROPERTY(QStringList missingItems READ missingItems NOTIFY resultsChanged)

 public:
  /// For QML: the registered services.
  explicit SplashController(QObject* parent = nullptr);
  SplashController(SplashLinks links, QObject* parent = nullptr);

  bool checking() const { return !results_.complete(); }
  bool allGranted() const { return results_.all_granted(); }
  QStringList missingItems() const { return results_.missing(); }
  const StartCheckResults& results() const { return results_; }

  /// Runs the checks in order; leaves when all pass, else lists what is missing. Also run when
  /// the application comes back to the foreground.
  QCoro::Task<void> checkPermissions();
  /// Starts the checks (the screen's creation and the Refresh button).
  Q_INVOKABLE void start();
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void goToHome();
  Q_INVOKABLE void requestAccessibilityPermission();
  Q_INVOKABLE void requestScreenRecordingPermission();
  Q_INVOKABLE void installDisplayDriver();
  Q_INVOKABLE void installLinuxUdevRules();

  // The awaited forms of the actions.
  QCoro::Task<void> requestAccessibility();
  QCoro::Task<void> installDriver();
  QCoro::Task<void> installUdevRules();

 Q_SIGNALS:
  void resultsChanged();

 private:
  void set(std::optional<bool> StartCheckResults::*field, bool value);

  SplashLinks links_;
  StartCheckResults results_;
  bool left_ = false;
};

}  // namespace app::features::splash
