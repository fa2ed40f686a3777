#pragma once
// The settings screen's logic: what its tiles show (account, language, renderer connection,
// web-apps status, the renderer switches) and what they do. The page binds to it and rebuilds
// whenever `changed` fires.

#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

#include "app/core/error.h"
#include "app/features/settings/settings_texts.h"

namespace app::services {
class StorageService;
}

namespace app::features::settings {

/// What the account section reaches of the sign-in and update services (the sign-in sheet is the
/// page's own). Empty members mean the build has none: nobody is signed in, taps are logged.
struct AccountLinks {
  /// Whether this build has sign-in; none: the build's own settings say.
  std::optional<bool> signInAvailable;
  std::function<std::optional<AccountUser>()> currentUser;
  /// Signs out behind the progress indicator; its errors are shown by the sign-in service.
  std::function<QCoro::Task<void>()> signOut;
  std::function<void()> checkForUpdates;
  /// Objects and their signals ("userChanged()") after which the page rebuilds.
  std::vector<std::pair<QPointer<QObject>, QByteArray>> changeSources;
};

/// Everything the screen uses; `defaultSettingsLinks` fills it from the running app.
struct SettingsLinks {
  AccountLinks account;
  std::function<bool()> rendererConnected;
  std::function<bool()> webAppsSupported;
  std::function<WebAppsState()> webApps;
  std::function<core::Result<QString>()> storageFolder;
  std::function<core::Result<void>(const QString& folder)> openFolder;
  std::function<void(const QString& url)> openUrl;
  std::function<void()> openLogs;
  std::vector<std::pair<QPointer<QObject>, QByteArray>> changeSources;
};

/// The app's links. The account part is what `setAccountLinks` was given, its empty members
/// filled from the sign-in and update services of the locator.
SettingsLinks defaultSettingsLinks();
/// Replaces what the locator's sign-in and update services give (tests, other builds).
void setAccountLinks(AccountLinks links);

class SettingsController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(bool signInAvailable READ signInAvailable CONSTANT)
  Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY changed)
  Q_PROPERTY(QString profileTitle READ profileTitle NOTIFY changed)
  Q_PROPERTY(QString profileSubtitle READ profileSubtitle NOTIFY changed)
  Q_PROPERTY(QString languageLabel READ languageLabel NOTIFY changed)
  Q_PROPERTY(bool rendererConnected READ rendererConnected NOTIFY changed)
  Q_PROPERTY(bool webAppsSupported READ webAppsSupported NOTIFY changed)
  Q_PROPERTY(QString webAppsStatusText READ webAppsStatusText NOTIFY changed)
  /// "grey", "normal" or "accent".
  Q_PROPERTY(QString webAppsStatusStyle READ webAppsStatusStyle NOTIFY changed)
  Q_PROPERTY(bool supportsOpenXRDevice READ supportsOpenXRDevice CONSTANT)
  Q_PROPERTY(bool use6dof READ use6dof WRITE setUse6dof NOTIFY changed)
  Q_PROPERTY(
      bool usePassthroughMode READ usePassthroughMode WRITE enablePassthroughMode NOTIFY changed)
  Q_PROPERTY(bool useRemoteDevice READ useRemoteDevice WRITE setUseRemoteDevice NOTIFY changed)
  Q_PROPERTY(bool useOpenXrDevice READ useOpenXrDevice WRITE setUseOpenXrDevice NOTIFY changed)

 public:
  /// Takes the storage service from the locator and the app's links.
  explicit SettingsController(QObject* parent = nullptr);
  SettingsController(services::StorageService& storage, SettingsLinks links,
                     QObject* parent = nullptr);

  bool signedIn() const { return user().has_value(); }
  /// A build without sign-in offers no account section.
  bool signInAvailable() const;
  QString avatarLetter() const;
  QString profileTitle() const;
  QString profileSubtitle() const;
  QString languageLabel() const;
  bool rendererConnected() const;
  bool webAppsSupported() const;
  QString webAppsStatusText() const;
  QString webAppsStatusStyle() const;
  static bool supportsOpenXRDevice();
  bool use6dof() const;
  void setUse6dof(bool on);
  bool usePassthroughMode() const;
  /// Stores the switch; no permission is asked here.
  void enablePassthroughMode(bool on);
  bool useRemoteDevice() const;
  void setUseRemoteDevice(bool on);
  bool useOpenXrDevice() const;
  void setUseOpenXrDevice(bool on);

  /// Reads everything again (after a sub-screen closed).
  Q_INVOKABLE void refresh() { Q_EMIT changed(); }

  // ---- tiles ----
  Q_INVOKABLE void confirmSignOut();
  Q_INVOKABLE void openLanguage();
  Q_INVOKABLE void openHotkeys();
  Q_INVOKABLE void openGlassesSettings();
  Q_INVOKABLE void openLogs();
  Q_INVOKABLE void openInstructions();
  Q_INVOKABLE void openFeatures();
  Q_INVOKABLE void openContact();
  Q_INVOKABLE void openSupport();
  Q_INVOKABLE void checkForUpdates();
  Q_INVOKABLE void openLicense();
  Q_INVOKABLE void openGpuSettings();
  Q_INVOKABLE void openWebApps();
  Q_INVOKABLE void openUsbDevices();
  Q_INVOKABLE void openHandGestures();
  Q_INVOKABLE void confirmReset();

  /// Deletes the renderer's JSON settings (its calibration stays); nothing is shown.
  void resetRiRididSettings();
  /// Shows the renderer's storage folder; a failure is shown to the user.
  void openRiRididStorageDirectory();

 Q_SIGNALS:
  void changed();
  /// The page should close (after signing out).
  void closeRequested();

 private:
  std::optional<AccountUser> user() const;
  WebAppsStatus status() const;
  /// Opens `page`; when `rebuild`, reads everything again once it has closed and this
  /// controller still exists.
  void open(const QString& page, bool rebuild, const QVariantMap& properties = {});
  void watch(const std::vector<std::pair<QPointer<QObject>, QByteArray>>& sources);
  QCoro::Task<void> signOutAndClose();

  services::StorageService& storage_;
  SettingsLinks links_;
};

}  // namespace app::features::settings
