import QtQuick
import QtQuick.Controls
import OrvelXr

// Shows the web-engine download dialog over the window while the service has one open. A click
// outside does not close it.
Item {
    id: host
    anchors.fill: parent

    property CefDownloadDialog dialog: CefService.downloadDialog

    Popup {
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        closePolicy: Popup.NoAutoClose
        visible: host.dialog !== null
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
        background: null
        contentItem: CefDownloadDialogView { dialog: host.dialog }
    }
}
