import QtQuick
import QtQuick.Controls
import OrvelXr

// Shows the app mover's dialog over the window while the app mover has one open; a click
// outside dismisses it.
Item {
    id: host
    anchors.fill: parent

    property AppMoverDialogController dialog: AppMoverManager.dialog

    Popup {
        id: popup
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        // The search field inside takes the keys, and hands the arrows, Enter and Escape on.
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnPressOutside
        visible: host.dialog !== null
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
        background: null
        onClosed: if (host.dialog !== null) host.dialog.dismiss()
        contentItem: AppMoverDialog { controller: host.dialog }
    }
}
