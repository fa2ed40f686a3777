import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrvelXr

// Disconnects the glasses; leaves the AR screen by itself when its glasses are unplugged.
Button {
    id: button
    objectName: "disconnectButton"

    property var device

    text: S.current.actionDisconnect
    flat: true
    Material.foreground: "white"
    background: Rectangle {
        radius: 18
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.6)
        border.width: 1
    }
    onClicked: guard.disconnectDevice()

    DisconnectButtonController {
        id: guard
        device: button.device
    }
}
