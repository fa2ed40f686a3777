#pragma once
// The WebXR browser: its tabs with one web view each, navigation and history, the page bridge
// that hands the page the glasses' head pose, the session settings and the play-mode bindings,
// and play mode with pointer lock. The screen (WebxrBrowser.qml) draws it and hands it each
// tab's web view and page events.

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <map>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "app/features/webxr_browser/webxr_browser_config.h"
#include "app/features/webxr_browser/webxr_browser_storage.h"
#include "app/features/webxr_browser/webxr_page_bridge.h"
#include "app/features/webxr_browser/webxr_page_scripts.h"
#include "app/features/webxr_browser/webxr_tab.h"
#include "app/features/webxr_browser/webxr_tab_list_model.h"

class QQmlWebChannel;
class QKeyEvent;

namespace app::features::webxr_browser {

class PointerLock;
class WebxrImmersivePresentationHost;

/// The browser's start page and search; the host is a setting of the build.
QString webxrHomeUrl();
QString webxrSearchUrlPrefix();
inline constexpr auto kWebxrUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36";

class WebxrBrowserState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  /// The WebXR screen's host controller, for a browser made in QML.
  Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY changed)
  Q_PROPERTY(QAbstractListModel* tabs READ tabsModel CONSTANT)
  Q_PROPERTY(QString activeTabId READ activeTabId NOTIFY changed)
  Q_PROPERTY(int activeIndex READ activeIndex NOTIFY changed)
  Q_PROPERTY(double activeProgress READ activeProgress NOTIFY changed)
  Q_PROPERTY(QString addressText READ addressText NOTIFY changed)
  Q_PROPERTY(bool scriptsLoaded READ scriptsLoaded NOTIFY changed)
  Q_PROPERTY(bool bridgeReady READ bridgeReady NOTIFY changed)
  Q_PROPERTY(bool sessionActive READ sessionActive NOTIFY changed)
  Q_PROPERTY(bool playModeActive READ playModeActive NOTIFY changed)
  Q_PROPERTY(bool playModePending READ playModePending NOTIFY changed)
  Q_PROPERTY(bool deviceOrientationActive READ deviceOrientationActive NOTIFY changed)
  Q_PROPERTY(bool pageFullscreen READ pageFullscreen NOTIFY changed)
  Q_PROPERTY(bool contextMenuDisabled READ contextMenuDisabled NOTIFY changed)
  Q_PROPERTY(bool incognito READ incognito WRITE setIncognito NOTIFY changed)
  Q_PROPERTY(bool glassesTracking READ glassesTracking NOTIFY changed)
  Q_PROPERTY(bool showGlassesConnectingBanner READ showGlassesConnectingBanner NOTIFY changed)
  Q_PROPERTY(bool showGlassesActiveDot READ showGlassesActiveDot NOTIFY changed)
  Q_PROPERTY(QString connectingBannerText READ connectingBannerText NOTIFY changed)
  Q_PROPERTY(bool pointerCatcherShown READ pointerCatcherShown NOTIFY changed)
  Q_PROPERTY(QVariantList history READ historyModel NOTIFY changed)
  Q_PROPERTY(QVariantMap sessionSettings READ sessionSettingsMap NOTIFY changed)
  Q_PROPERTY(QString storagePath READ storagePath CONSTANT)
  Q_PROPERTY(QString userAgent READ userAgent CONSTANT)

 public:
  explicit WebxrBrowserState(QObject* parent = nullptr);
  /// A browser whose host, storage and timers are given (tests, and hosts written in C++).
  explicit WebxrBrowserState(WebxrBrowserConfig config, QObject* parent = nullptr);
  ~WebxrBrowserState() override;

  QObject* host() const { return host_; }
  void setHost(QObject* host);
  QAbstractListModel* tabsModel() const { return model_.get(); }
  const WebxrTabs& tabList() const { return tabs_; }
  QString activeTabId() const { return tabs_.activeTabId(); }
  int activeIndex() const { return tabs_.activeIndex(); }
  double activeProgress() const { return tabs_.activeTab().progress; }
  QString addressText() const { return address_; }
  bool scriptsLoaded() const { return scripts_.has_value(); }
  bool bridgeReady() const { return bridgeReady_; }
  bool sessionActive() const { return sessionActive_; }
  bool playModeActive() const { return playModeActive_; }
  bool playModePending() const { return playModePending_; }
  bool deviceOrientationActive() const { return deviceOrientationActive_; }
  bool pageFullscreen() const { return pageFullscreen_; }
  bool contextMenuDisabled() const { return contextMenuDisabled_; }
  bool incognito() const { return incognito_; }
  void setIncognito(bool on);
  bool glassesTracking() const { return glassesTracking_; }
  bool showGlassesConnectingBanner() const;
  bool showGlassesActiveDot() const;
  QString connectingBannerText() const;
  bool pointerCatcherShown() const;
  QVariantList historyModel() const;
  const HistoryList& history() const { return history_; }
  QVariantMap sessionSettingsMap() const;
  const WebxrSessionSettings& sessionSettings() const { return sessionSettings_; }
  const WebxrPlayModeBindings& bindings() const { return bindings_; }
  QString storagePath() const { return config_.webViewEnvironment.value_or(QString()); }
  QString userAgent() const { return QString::fromLatin1(kWebxrUserAgent); }

  // ---- tabs and navigation ----
  Q_INVOKABLE void addTab(const QString& url = {});
  Q_INVOKABLE void selectTab(const QString& id);
  Q_INVOKABLE void closeTab(const QString& id);
  Q_INVOKABLE void navigateToUrl(const QString& url);
  Q_INVOKABLE void submitAddress(const QString& text);
  Q_INVOKABLE void goBack();
  Q_INVOKABLE void goForward();
  Q_INVOKABLE void reload();

  // ---- from the screen: each tab's web view and its page events ----
  /// The tab's web view exists: it gets the page scripts and the bridge, then loads.
  Q_INVOKABLE void attachView(const QString& tabId, QObject* view);
  /// The view goes (its tab closed, or it is made again); the tab's bridge stays.
  Q_INVOKABLE void detachView(const QString& tabId, QObject* view);
  Q_INVOKABLE void onTabLoadStart(const QString& tabId, const QUrl& url);
  Q_INVOKABLE void onTabLoadStop(const QString& tabId, const QUrl& url);
  Q_INVOKABLE void onTabProgress(const QString& tabId, int percent);
  Q_INVOKABLE void onTabUrlUpdated(const QString& tabId, const QUrl& url);
  /// The page's own title: the tab's label, and its history entry's title.
  Q_INVOKABLE void onTabTitleChanged(const QString& tabId, const QString& title);
  /// True when the navigation may load in the tab.
  Q_INVOKABLE bool acceptNavigation(const QString& tabId, const QUrl& url, bool mainFrame,
                                    bool userClickedLink);
  /// Whether the user is asked about a page's permission request (see permissionMayBeAsked);
  /// a request that is not asked about is denied.
  Q_INVOKABLE bool permissionMayBeAsked(const QUrl& requester, const QUrl& topFrame,
                                        int feature) const;
  /// The user agreed to have the system open `url` (asked through `openOutsideRequested`).
  Q_INVOKABLE void openOutside(const QUrl& url);
  Q_INVOKABLE void onPageFullscreenChanged(bool on);

  // ---- toolbar and drawer ----
  Q_INVOKABLE void toggleDeviceOrientation();
  Q_INVOKABLE void togglePlayModeLock();
  Q_INVOKABLE void setFov(double degrees);
  Q_INVOKABLE void setPassthroughFov(double degrees);
  Q_INVOKABLE void setPassthroughEnabled(bool on);
  Q_INVOKABLE void setStereoEnabled(bool on);
  Q_INVOKABLE void reloadHistory();
  Q_INVOKABLE QVariantList removeHistoryEntry(const QString& url);
  Q_INVOKABLE void clearHistory();
  Q_INVOKABLE void adoptBindings(const QString& bindingsJson);
  Q_INVOKABLE QString bindingsJson() const;

  // ---- play mode: the fallback pointer catcher and Escape ----
  Q_INVOKABLE void pointerCatcherPressed(bool primary, bool secondary);
  Q_INVOKABLE void pointerCatcherReleased(bool primary, bool secondary);
  Q_INVOKABLE void pointerCatcherWheel(double deltaY);
  /// The application-wide key handler; true when the key was taken.
  bool handleKeyEvent(QKeyEvent* event);

  /// A head pose from the host (also what tests feed).
  void onHeadPose(const WebxrHeadPose& pose);
  /// The bridge of a tab, for tests that play the page.
  WebxrPageBridge* bridgeFor(const QString& tabId) const;

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void changed();
  /// The page's link wants a program of the system; the screen asks the user.
  void openOutsideRequested(const QUrl& url);
  /// A text for the floating message of the screen.
  void bottomMessage(const QString& text);
  /// A page message the browser handled (type), for tests and diagnostics.
  void bridgeMessageHandled(const QString& type);

 private:
  struct TabView {
    QPointer<QObject> view;
    QPointer<WebxrPageBridge> bridge;
    QPointer<QQmlWebChannel> channel;
  };

  void init();
  void loadWebXRUserScript();
  void rebuild();
  WebxrTab* tab(const QString& id) { return tabs_.find(id); }
  QObject* viewOf(const QString& tabId) const;
  void setAddress(const QString& text);
  void setupOrvelBridge(const QString& tabId);
  void requestBridgeHandshake(const QString& tabId);
  void ensureTabLoaded(const QString& tabId);
  void loadInView(const QString& tabId, const QUrl& url);
  void runInPage(const QString& tabId, const QString& script);
  void applyActiveTabSideEffects(const std::optional<WebxrTab>& previous);
  void applyWebViewPointerSettings(bool disable);
  void recordHistory(const WebxrTab& tab, const QUrl& url);
  void syncBridgeGlobalsFromTab(const WebxrTab& tab);
  void tabChanged(const QString& id);

  // Page bridge (webxr_browser_bridge.cpp).
  void receiveBridgeMessage(const QString& tabId, const QString& text);
  void handleBridgeMessage(const QString& tabId, const nlohmann::ordered_json& message);
  void sendBridgeCommand(const nlohmann::ordered_json& message);
  void postOn(const QString& tabId, const nlohmann::ordered_json& message);
  void queryPlayModeState();
  void syncKeyBindingsToBridge();
  void syncSessionSettingsToBridge();
  void ensureBridgeForwarding();
  void stopBridgeForwardingIfIdle();
  void flushBridge();
  QCoro::Task<void> requestGlassesTracking();
  QCoro::Task<void> stopGlassesTracking();
  void startGlassesConnectionTimeout();
  void cancelGlassesConnectionTimeout();
  void scheduleGlassesIdleShutdown();
  void cancelGlassesIdleShutdown();
  void reportGlassesConnectionError(const QString& message, bool stopServer = true);
  QCoro::Task<void> toggleDeviceOrientationTask();

  // Play mode (webxr_browser_play_mode.cpp).
  void setPlayModeLocked(bool lock);
  void retryPlayModeLockIfNeeded();
  void startPointerLockSession();
  void stopPointerLockSession();
  void startPlayModeInputCapture();
  void stopPlayModeInputCapture();
  void onControllerInputEvent(const WebxrControllerInputEvent& event);
  void forwardKey(const QString& code, bool pressed);
  void forwardPointerDelta(double dx, double dy);
  void forwardPointerButton(int button, bool pressed);
  void forwardPointerWheel(double deltaY);
  bool playInputAllowed() const;
  void exitImmersiveFromEscape();
  void maybeStartPlayModeForImmersivePresentation();
  void stopPlayModeForImmersivePresentation();
  void installKeyFilter();
  void removeKeyFilter();

  WebxrBrowserConfig config_;
  QPointer<QObject> host_;
  std::unique_ptr<WebxrBrowserStorage> ownStorage_;
  std::unique_ptr<WebxrGlassesCallbacks> ownGlasses_;
  std::unique_ptr<WebxrControllerCallbacks> ownController_;
  WebxrTabs tabs_;
  std::unique_ptr<WebxrTabListModel> model_;
  std::map<QString, TabView> views_;
  QString address_;
  std::optional<std::vector<WebxrPageScript>> scripts_;
  WebxrPlayModeBindings bindings_;
  WebxrSessionSettings sessionSettings_;
  HistoryList history_;
  bool incognito_ = false;

  // The active tab's bridge state.
  bool bridgeReady_ = false;
  bool sessionActive_ = false;
  bool playModeActive_ = false;
  bool playModePending_ = false;
  bool deviceOrientationActive_ = false;
  bool immersivePresentationActive_ = false;
  bool startingPlayModeForPresentation_ = false;
  bool pageFullscreen_ = false;
  bool contextMenuDisabled_ = false;
  bool disposed_ = false;

  bool glassesTracking_ = false;
  bool glassesErrorReported_ = false;
  QTimer glassesIdleShutdownTimer_;
  QTimer glassesConnectionTimer_;
  QTimer bridgeForwardTimer_;
  QMetaObject::Connection glassesStateListener_;
  std::optional<WebxrHeadPose> pendingPose_;
  bool bridgeFlushing_ = false;

  std::shared_ptr<PointerLock> pointerLock_;
  bool pointerLockSession_ = false;
  std::optional<QMetaObject::Connection> controllerInputSubscription_;
  std::unique_ptr<QObject> keyFilter_;
  WebxrImmersivePresentationHost* presentation_ = nullptr;
};

}  // namespace app::features::webxr_browser
