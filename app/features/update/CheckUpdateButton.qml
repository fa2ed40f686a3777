import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrvelXr

// The outlined "Check Update" button: starts a check with the updater's own interface, without
// waiting for it.
Button {
    id: button

    /// The update service; the app's own unless a test gives one.
    property var service: InAppUpdateService

    objectName: "checkUpdateButton"
    text: S.current.settingsCheckUpdate
    flat: true
    Material.foreground: AppColors.violet100
    background: Rectangle {
        implicitHeight: 36
        radius: 18
        color: button.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
        border.color: AppColors.violet30050
        border.width: 1
    }
    onClicked: if (service) service.startCheck(false)
}
