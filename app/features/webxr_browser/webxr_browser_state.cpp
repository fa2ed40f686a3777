#include "app/features/webxr_browser/webxr_browser_state.h"

#include <unistd.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlWebChannel>
#include <QWebEngineScript>

#include "app/core/dialogs/presenters.h"
#include "app/core/preferences.h"
#include "app/features/webxr_browser/chromium_environment.h"
#include "app/features/webxr_browser/log.h"
#include "app/features/webxr_browser/pointer_lock.h"
#include "app/features/webxr_browser/webxr_frame_permissions.h"
#include "app/features/webxr_browser/webxr_immersive_presentation.h"
#include "app/features/webxr_browser/webxr_navigation_policy.h"
#include "app/services/localized_text.h"
#include "app/services/web_view_environment.h"

namespace app::features::webxr_browser {
namespace {

using services::localized;

#ifndef ORVELXR_WEBXR_SEARCH_HOST
#define ORVELXR_WEBXR_SEARCH_HOST "www.google.com"
#endif

QString searchHost() {
  const QString configured = qEnvironmentVariable("ORVELXR_WEBXR_SEARCH_HOST");
  return configured.isEmpty() ? QStringLiteral(ORVELXR_WEBXR_SEARCH_HOST) : configured;
}

QWebEngineScript engineScript(const WebxrPageScript& script) {
  QWebEngineScript out;
  out.setName(script.name);
  out.setSourceCode(script.sourceCode);
  out.setRunsOnSubFrames(script.runsOnSubFrames);
  out.setInjectionPoint(script.atDocumentReady ? QWebEngineScript::DocumentReady
                                               : QWebEngineScript::DocumentCreation);
  out.setWorldId(QWebEngineScript::MainWorld);
  return out;
}

// A link the tab does not load (handed to the system or dropped) still comes with a load start
// and stop: the page that stays keeps its address.
bool loadsInTab(const QUrl& url) {
  return decideNavigation(url, true, false) == NavigationDecision::Load;
}

}  // namespace

QString webxrHomeUrl() { return QStringLiteral("https://") + searchHost() + QStringLiteral("/"); }

QString webxrSearchUrlPrefix() {
  return QStringLiteral("https://") + searchHost() + QStringLiteral("/search?q=");
}

WebxrBrowserState::WebxrBrowserState(QObject* parent)
    : QObject(parent),
      tabs_(webxrHomeUrl()),
      model_(std::make_unique<WebxrTabListModel>(tabs_, incognito_)) {}

WebxrBrowserState::WebxrBrowserState(WebxrBrowserConfig config, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      tabs_(webxrHomeUrl()),
      model_(std::make_unique<WebxrTabListModel>(tabs_, incognito_)) {
  init();
}

WebxrBrowserState::~WebxrBrowserState() {
  disposed_ = true;
  QObject::disconnect(glassesStateListener_);
  glassesIdleShutdownTimer_.stop();
  glassesConnectionTimer_.stop();
  removeKeyFilter();
  sessionActive_ = playModeActive_ = playModePending_ = deviceOrientationActive_ = false;
  const bool wasTracking = glassesTracking_;
  glassesTracking_ = false;
  bridgeReady_ = false;
  stopBridgeForwardingIfIdle();
  stopPointerLockSession();
  if (wasTracking && config_.glasses) (void)config_.glasses->stopGlassesServer();
}

void WebxrBrowserState::setHost(QObject* host) { host_ = host; }

void WebxrBrowserState::componentComplete() {
  if (config_.storage) return;
  if (auto store = core::Preferences::shared_default()) {
    ownStorage_ = std::make_unique<PreferencesWebxrBrowserStorage>(*store);
    config_.storage = ownStorage_.get();
  } else {
    log()->error(QStringLiteral("WebXR browser without its store: %1")
                     .arg(QString::fromStdString(store.error().text)));
  }
  config_.glasses = dynamic_cast<WebxrGlassesCallbacks*>(host_.data());
  config_.controller = dynamic_cast<WebxrControllerCallbacks*>(host_.data());
  config_.webViewEnvironment = services::webViewEnvironment();
  if (const QString warning = sandboxWarning(::geteuid() == 0); !warning.isEmpty()) {
    log()->warn(warning);
  }
  init();
}

void WebxrBrowserState::init() {
  presentation_ = &WebxrImmersivePresentationHost::instance();
  pointerLock_ = pointer_lock();
  glassesConnectionTimer_.setSingleShot(true);
  glassesConnectionTimer_.setInterval(config_.timings.glassesConnection);
  glassesIdleShutdownTimer_.setSingleShot(true);
  glassesIdleShutdownTimer_.setInterval(config_.timings.glassesIdleShutdown);
  bridgeForwardTimer_.setInterval(config_.timings.bridgeFlush);
  connect(&bridgeForwardTimer_, &QTimer::timeout, this, &WebxrBrowserState::flushBridge);
  connect(&glassesConnectionTimer_, &QTimer::timeout, this, [this] {
    if (disposed_ || !glassesTracking_ || !config_.glasses) return;
    if (!config_.glasses->showGlassesActiveDot())
      reportGlassesConnectionError(localized(
          "webxrErrorGlassesImuConnect",
          "Failed to connect glasses for IMU. Check that your glasses are on and try entering VR "
          "again."));
  });
  connect(&glassesIdleShutdownTimer_, &QTimer::timeout, this, [this] {
    if (disposed_ || sessionActive_ || deviceOrientationActive_) return;
    (void)stopGlassesTracking();
  });

  setAddress(tabs_.activeTab().url);
  if (config_.storage) {
    bindings_ = config_.storage->getPlayModeBindings();
    sessionSettings_ = config_.storage->getSessionSettings();
    history_ = config_.storage->getHistory();
    incognito_ = config_.storage->incognitoModeEnabled();
  }
  installKeyFilter();
  loadWebXRUserScript();
  if (config_.glasses) {
    glassesStateListener_ = config_.glasses->onConnectionChanged(this, [this] {
      if (!disposed_) rebuild();
    });
  }
}

void WebxrBrowserState::loadWebXRUserScript() {
  auto scripts = loadWebxrPageScripts();
  if (!scripts) {
    log()->error(QStringLiteral("WebXR page scripts are missing: %1").arg(scripts.error().text));
    scripts_.emplace();
  } else {
    scripts_ = std::move(*scripts);
  }
  rebuild();
}

void WebxrBrowserState::rebuild() {
  if (!disposed_) Q_EMIT changed();
}

void WebxrBrowserState::setAddress(const QString& text) { address_ = text; }

void WebxrBrowserState::tabChanged(const QString& id) {
  const auto& list = tabs_.tabs();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) model_->changed(static_cast<int>(i));
}

QObject* WebxrBrowserState::viewOf(const QString& tabId) const {
  const auto it = views_.find(tabId);
  return it == views_.end() ? nullptr : it->second.view.data();
}

WebxrPageBridge* WebxrBrowserState::bridgeFor(const QString& tabId) const {
  const auto it = views_.find(tabId);
  return it == views_.end() ? nullptr : it->second.bridge.data();
}

// ---- tabs ----

void WebxrBrowserState::addTab(const QString& url) {
  model_->beginAppend();
  WebxrTab& added = tabs_.add(url);
  model_->endAppend();
  syncBridgeGlobalsFromTab(added);
  setAddress(added.url);
  rebuild();
}

void WebxrBrowserState::selectTab(const QString& id) {
  auto previous = tabs_.select(id);
  if (!previous) return;
  rebuild();
  applyActiveTabSideEffects(previous);
}

void WebxrBrowserState::closeTab(const QString& id) {
  const auto& list = tabs_.tabs();
  int row = -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) row = static_cast<int>(i);
  if (row < 0) return;
  if (list.size() == 1) {
    tabs_.close(id);
    tabChanged(id);
    setAddress(tabs_.homeUrl());
    rebuild();
    loadInView(id, QUrl(tabs_.homeUrl()));
    return;
  }
  model_->beginRemove(row);
  auto closed = tabs_.close(id);
  model_->endRemove();
  if (const auto it = views_.find(id); it != views_.end()) {
    // The view may still hold the channel until it goes itself: the channel goes later.
    if (it->second.channel) {
      it->second.channel->deregisterObject(it->second.bridge);
      it->second.channel->deleteLater();
    }
    delete it->second.bridge.data();
    views_.erase(it);
  }
  rebuild();
  if (closed && closed->previousActive) applyActiveTabSideEffects(closed->previousActive);
}

void WebxrBrowserState::navigateToUrl(const QString& url) {
  loadInView(tabs_.activeTabId(), QUrl(url, QUrl::TolerantMode));
}

void WebxrBrowserState::submitAddress(const QString& text) {
  loadInView(tabs_.activeTabId(), resolveAddress(text, webxrSearchUrlPrefix()));
}

void WebxrBrowserState::goBack() {
  if (QObject* view = viewOf(tabs_.activeTabId())) QMetaObject::invokeMethod(view, "goBack");
}

void WebxrBrowserState::goForward() {
  if (QObject* view = viewOf(tabs_.activeTabId())) QMetaObject::invokeMethod(view, "goForward");
}

void WebxrBrowserState::reload() {
  if (QObject* view = viewOf(tabs_.activeTabId())) QMetaObject::invokeMethod(view, "reload");
}

void WebxrBrowserState::applyActiveTabSideEffects(const std::optional<WebxrTab>& previous) {
  const WebxrTab& active = tabs_.activeTab();
  syncBridgeGlobalsFromTab(active);
  setAddress(active.url);
  const bool was = previous && previous->sessionActive;
  const bool now = active.sessionActive;
  if (now && !was) {
    (void)requestGlassesTracking();
    ensureBridgeForwarding();
  } else if (was && !now) {
    stopBridgeForwardingIfIdle();
    cancelGlassesConnectionTimeout();
    scheduleGlassesIdleShutdown();
  } else if (was && now) {
    ensureBridgeForwarding();
  }
  if (!active.playModeActive && pointerLockSession_) stopPointerLockSession();
  applyWebViewPointerSettings(active.playModeActive || active.playModePending);
  rebuild();
}

void WebxrBrowserState::applyWebViewPointerSettings(bool disable) {
  if (!viewOf(tabs_.activeTabId())) return;
  contextMenuDisabled_ = disable;
  rebuild();
}

void WebxrBrowserState::syncBridgeGlobalsFromTab(const WebxrTab& tab) {
  bridgeReady_ = tab.bridgeReady;
  sessionActive_ = tab.sessionActive;
  playModeActive_ = tab.playModeActive;
  playModePending_ = tab.playModePending;
}

// ---- the tab's web view ----

void WebxrBrowserState::attachView(const QString& tabId, QObject* view) {
  WebxrTab* t = tab(tabId);
  if (!t || !view) return;
  views_[tabId].view = view;
  if (scripts_) {
    QObject* collection = view->property("userScripts").value<QObject*>();
    for (const auto& script : *scripts_) {
      if (!collection || !QMetaObject::invokeMethod(collection, "insert",
                                                    Q_ARG(QWebEngineScript, engineScript(script))))
        log()->error(QStringLiteral("Could not add the page script %1").arg(script.name));
    }
  }
  t->hasController = true;
  setupOrvelBridge(tabId);
  ensureTabLoaded(tabId);
  rebuild();
}

void WebxrBrowserState::detachView(const QString& tabId, QObject* view) {
  const auto it = views_.find(tabId);
  // A view made again for the same tab may have come before the old one goes.
  if (it == views_.end() || it->second.view != view) return;
  it->second.view = nullptr;
  if (WebxrTab* t = tab(tabId)) t->hasController = false;
}

void WebxrBrowserState::setupOrvelBridge(const QString& tabId) {
  TabView& tv = views_[tabId];
  if (!tv.bridge) {
    QPointer<WebxrBrowserState> self(this);
    tv.bridge = new WebxrPageBridge(
        [self, tabId](const QString& text) {
          if (self) self->receiveBridgeMessage(tabId, text);
        },
        this);
    tv.channel = new QQmlWebChannel(this);
    tv.channel->registerObject(QStringLiteral("OrvelXRBridge"), tv.bridge);
  }
  if (tv.view) tv.view->setProperty("webChannel", QVariant::fromValue(tv.channel.data()));
  requestBridgeHandshake(tabId);
}

void WebxrBrowserState::requestBridgeHandshake(const QString& tabId) {
  runInPage(tabId, QString::fromLatin1(kAnnounceSnippet));
}

void WebxrBrowserState::runInPage(const QString& tabId, const QString& script) {
  if (QObject* view = viewOf(tabId))
    QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script));
}

void WebxrBrowserState::ensureTabLoaded(const QString& tabId) {
  QObject* view = viewOf(tabId);
  WebxrTab* t = tab(tabId);
  if (!view || !t) return;
  const QString current = view->property("url").toUrl().toString();
  if (!current.isEmpty() && current != QLatin1String("about:blank") &&
      current.startsWith(QLatin1String("http"))) {
    requestBridgeHandshake(tabId);
  } else {
    loadInView(tabId, QUrl(t->url, QUrl::TolerantMode));
  }
}

void WebxrBrowserState::loadInView(const QString& tabId, const QUrl& url) {
  if (QObject* view = viewOf(tabId)) view->setProperty("url", url);
}

void WebxrBrowserState::onTabLoadStart(const QString& tabId, const QUrl& url) {
  WebxrTab* t = tab(tabId);
  if (!t || (!url.isEmpty() && !loadsInTab(url))) return;
  t->clearBridge();
  if (!url.isEmpty()) t->url = url.toString();
  // The next page names itself; until then the tab shows its host.
  t->title = WebxrHistoryEntry::defaultTitle();
  t->loaded = t->titleRecorded = false;
  tabChanged(tabId);
  if (tabId != tabs_.activeTabId()) return;
  bridgeReady_ = sessionActive_ = playModeActive_ = playModePending_ = false;
  stopBridgeForwardingIfIdle();
  scheduleGlassesIdleShutdown();
  applyWebViewPointerSettings(false);
  stopPointerLockSession();
  setAddress(t->url);
  rebuild();
}

void WebxrBrowserState::onTabLoadStop(const QString& tabId, const QUrl& url) {
  requestBridgeHandshake(tabId);
  if (url.isEmpty() || !loadsInTab(url)) return;
  onTabUrlUpdated(tabId, url);
  if (WebxrTab* t = tab(tabId)) {
    t->loaded = true;
    t->titleRecorded = t->title != WebxrHistoryEntry::defaultTitle();
    recordHistory(*t, url);
  }
}

void WebxrBrowserState::onTabTitleChanged(const QString& tabId, const QString& title) {
  WebxrTab* t = tab(tabId);
  if (!t || title.trimmed().isEmpty() || title == t->title) return;
  t->title = title;
  tabChanged(tabId);
  if (t->loaded && !t->titleRecorded) {
    t->titleRecorded = true;
    recordHistory(*t, QUrl(t->url));
  }
  if (tabId == tabs_.activeTabId()) rebuild();
}

void WebxrBrowserState::onTabProgress(const QString& tabId, int percent) {
  WebxrTab* t = tab(tabId);
  if (!t) return;
  t->progress = std::clamp(percent, 0, 100) / 100.0;
  tabChanged(tabId);
  if (tabId == tabs_.activeTabId()) rebuild();
}

void WebxrBrowserState::onTabUrlUpdated(const QString& tabId, const QUrl& url) {
  WebxrTab* t = tab(tabId);
  if (!t || url.isEmpty() || !loadsInTab(url)) return;
  t->url = url.toString();
  tabChanged(tabId);
  if (tabId != tabs_.activeTabId()) return;
  setAddress(t->url);
  rebuild();
}

bool WebxrBrowserState::permissionMayBeAsked(const QUrl& requester, const QUrl& topFrame,
                                             int feature) const {
  return webxr_browser::permissionMayBeAsked(requester, topFrame, feature);
}

bool WebxrBrowserState::acceptNavigation(const QString& tabId, const QUrl& url, bool mainFrame,
                                         bool userClickedLink) {
  Q_UNUSED(tabId);
  switch (decideNavigation(url, mainFrame, userClickedLink)) {
    case NavigationDecision::Load:
      return true;
    case NavigationDecision::AskToOpenOutside:
      Q_EMIT openOutsideRequested(url);
      return false;
    case NavigationDecision::Block:
      log()->debug(QStringLiteral("Navigation not handed on: %1").arg(url.scheme()));
      return false;
  }
  return false;
}

void WebxrBrowserState::openOutside(const QUrl& url) {
  // Asked for by the screen after the user agreed; the rule is checked again here.
  if (decideNavigation(url, true, true) != NavigationDecision::AskToOpenOutside) return;
  if (!QDesktopServices::openUrl(url))
    log()->debug(QStringLiteral("The system could not open a %1 link").arg(url.scheme()));
}

void WebxrBrowserState::onPageFullscreenChanged(bool on) {
  if (on) {
    presentation_->enterPresentation();
  } else {
    presentation_->exitPresentation();
  }
  pageFullscreen_ = on;
  rebuild();
}

// ---- history ----

void WebxrBrowserState::recordHistory(const WebxrTab& t, const QUrl& url) {
  if (incognito_ || !config_.storage) return;
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return;
  auto list = config_.storage->addHistoryEntry(
      WebxrHistoryEntry{url.toString(), t.displayTitle(), QDateTime::currentDateTime()});
  if (!list) {
    log()->error(QStringLiteral("Could not save the WebXR browser history: %1")
                     .arg(QString::fromStdString(list.error().text)));
    return;
  }
  history_ = std::move(*list);
  rebuild();
}

QVariantList WebxrBrowserState::historyModel() const {
  QVariantList out;
  const QDateTime now = QDateTime::currentDateTime();
  for (const auto& entry : history_) {
    const QString title = entry.displayTitle();
    out.push_back(QVariantMap{
        {QStringLiteral("url"), entry.url},
        {QStringLiteral("title"), title},
        {QStringLiteral("subtitle"), entry.displaySubtitle()},
        {QStringLiteral("visited"), formatVisitedAt(entry.visitedAt, now)},
        {QStringLiteral("badge"), title.isEmpty() ? QStringLiteral("?") : title.left(1).toUpper()},
    });
  }
  return out;
}

void WebxrBrowserState::reloadHistory() {
  if (config_.storage) history_ = config_.storage->getHistory();
  rebuild();
}

QVariantList WebxrBrowserState::removeHistoryEntry(const QString& url) {
  if (config_.storage) {
    if (auto list = config_.storage->removeHistoryEntry(url)) history_ = std::move(*list);
  }
  rebuild();
  return historyModel();
}

void WebxrBrowserState::clearHistory() {
  if (config_.storage) {
    if (auto list = config_.storage->clearHistory()) history_ = std::move(*list);
  }
  rebuild();
}

// ---- drawer ----

void WebxrBrowserState::setIncognito(bool on) {
  if (on == incognito_) return;
  incognito_ = on;
  if (config_.storage) (void)config_.storage->setIncognitoModeEnabled(on);
  // Every tab's view is made again in the other profile and loads its address there: a live
  // view's profile is never switched, the engine does not survive that with page scripts.
  model_->remakeAll();
  rebuild();
  const QString text = on ? localized("webxrIncognitoEnabled", "Incognito mode enabled")
                          : localized("webxrIncognitoDisabled", "Incognito mode disabled");
  Q_EMIT bottomMessage(text);
  core::dialogs::UI::presentBottomSheet(text, std::chrono::seconds(1));
}

QVariantMap WebxrBrowserState::sessionSettingsMap() const {
  return {{QStringLiteral("fov"), sessionSettings_.clampedFov()},
          {QStringLiteral("stereoEnabled"), sessionSettings_.stereoEnabled},
          {QStringLiteral("passthroughEnabled"), sessionSettings_.passthroughEnabled},
          {QStringLiteral("passthroughFov"), sessionSettings_.clampedPassthroughFov()}};
}

void WebxrBrowserState::setFov(double degrees) {
  sessionSettings_ = sessionSettings_.copyWith(degrees);
  rebuild();
  if (config_.storage) (void)config_.storage->setSessionSettings(sessionSettings_);
  syncSessionSettingsToBridge();
}

void WebxrBrowserState::setPassthroughFov(double degrees) {
  sessionSettings_ = sessionSettings_.copyWith({}, {}, {}, degrees);
  rebuild();
  if (config_.storage) (void)config_.storage->setSessionSettings(sessionSettings_);
  syncSessionSettingsToBridge();
}

void WebxrBrowserState::setPassthroughEnabled(bool on) {
  sessionSettings_ = sessionSettings_.copyWith({}, {}, on);
  rebuild();
  if (config_.storage) (void)config_.storage->setSessionSettings(sessionSettings_);
  syncSessionSettingsToBridge();
}

void WebxrBrowserState::setStereoEnabled(bool on) {
  sessionSettings_ = sessionSettings_.copyWith({}, on);
  rebuild();
  if (config_.storage) (void)config_.storage->setSessionSettings(sessionSettings_);
  syncSessionSettingsToBridge();
}

QString WebxrBrowserState::bindingsJson() const { return bindings_.toJsonString(); }

void WebxrBrowserState::adoptBindings(const QString& json) {
  auto bindings = WebxrPlayModeBindings::fromJsonString(json);
  if (!bindings) return;
  bindings_ = *bindings;
  if (config_.storage) (void)config_.storage->setPlayModeBindings(bindings_);
  rebuild();
  syncKeyBindingsToBridge();
}

bool WebxrBrowserState::showGlassesConnectingBanner() const {
  return config_.glasses && config_.glasses->showGlassesConnectingBanner();
}

bool WebxrBrowserState::showGlassesActiveDot() const {
  return config_.glasses && config_.glasses->showGlassesActiveDot();
}

QString WebxrBrowserState::connectingBannerText() const {
  return config_.glasses ? config_.glasses->connectingBannerText() : QString();
}

}  // namespace app::features::webxr_browser
