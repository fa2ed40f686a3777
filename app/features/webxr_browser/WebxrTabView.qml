import QtQuick
import QtWebEngine
import OrvelXr

// One tab's web view: handed to the browser when made, its page events reported, navigations
// and permissions decided by the browser and the user.
WebEngineView {
    id: view
    objectName: "webView_" + tabId

    required property string tabId
    /// Fixed for the view's life; incognito makes every view anew.
    required property bool privateMode
    property WebxrBrowserState browser
    property WebEngineProfile persistentProfile
    property WebEngineProfile privateProfile

    signal permissionAsked(var view, url origin, int feature)

    profile: privateMode ? privateProfile : persistentProfile
    settings.playbackRequiresUserGesture: false
    settings.fullScreenSupportEnabled: true
    settings.javascriptCanAccessClipboard: false
    settings.focusOnNavigationEnabled: true

    Component.onCompleted: browser.attachView(tabId, view)
    Component.onDestruction: browser.detachView(tabId, view)

    onLoadingChanged: function(info) {
        if (info.status === WebEngineView.LoadStartedStatus)
            browser.onTabLoadStart(tabId, info.url)
        else
            browser.onTabLoadStop(tabId, info.url)
    }
    onLoadProgressChanged: browser.onTabProgress(tabId, loadProgress)
    onUrlChanged: browser.onTabUrlUpdated(tabId, url)
    onTitleChanged: browser.onTabTitleChanged(tabId, title)
    onNavigationRequested: function(request) {
        const clicked = request.navigationType === WebEngineNavigationRequest.LinkClickedNavigation
        if (browser.acceptNavigation(tabId, request.url, request.isMainFrame, clicked))
            request.accept()
        else
            request.reject()
    }
    onFullScreenRequested: function(request) {
        request.accept()
        browser.onPageFullscreenChanged(request.toggleOn)
    }
    onFeaturePermissionRequested: function(origin, feature) {
        if (browser.permissionMayBeAsked(origin, view.url, feature))
            view.permissionAsked(view, origin, feature)
        else
            view.grantFeaturePermission(origin, feature, false)
    }
    onContextMenuRequested: function(request) { if (browser.contextMenuDisabled) request.accepted = true }
    onJavaScriptConsoleMessage: function(level, message, line, source) {}
}
