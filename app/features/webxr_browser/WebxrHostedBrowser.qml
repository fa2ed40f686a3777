import QtQuick
import OrvelXr

// The browser as another screen shows it by this file: with its state made here for that
// screen's host controller.
WebxrBrowser {
    id: hosted
    objectName: "webxrBrowser"

    property QtObject host: null

    browser: WebxrBrowserState { host: hosted.host }
}
