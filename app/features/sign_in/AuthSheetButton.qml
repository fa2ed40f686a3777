import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrvelXr

// A button of the sign-in sheet: filled for the main action, outlined otherwise, and dimmed
// while it does nothing.
Button {
    id: button

    property bool filled: false
    property bool busy: false

    flat: true
    Material.foreground: "white"
    opacity: enabled ? 1 : 0.5
    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Label {
            id: label
            anchors.centerIn: parent
            visible: !button.busy
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: "white"
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: button.busy
            running: visible
            width: 28
            height: 28
        }
    }
    background: Rectangle {
        implicitHeight: 42
        radius: 21
        color: button.filled || button.highlighted
               ? (button.hovered ? AppColors.violet500 : AppColors.violet600)
               : (button.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent")
        border.color: button.filled || button.highlighted ? "transparent" : AppColors.violet30050
        border.width: 1
    }
}
