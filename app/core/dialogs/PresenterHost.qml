import QtQuick
import OrvelXr

// The window's presenter host: while it is there, UI shows messages and dialogs in it. Put it
// last in the window, over the pages.
Item {
    id: host

    /// The page content, blurred behind the progress indicator.
    property Item blurSource: null

    anchors.fill: parent
    z: 1000

    MessageBar {}
    DialogLayer {
        blurSource: host.blurSource
    }

    Component.onCompleted: UI.host = host
    Component.onDestruction: if (UI.host === host) UI.host = null
}
