import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrvelXr

// The keyboard pad: a press captures the keyboard for the AR space until Escape.
Rectangle {
    id: pad
    objectName: "keyboardMovePad"

    property alias capturing: capture.active
    property alias padEnabled: capture.enabled
    signal key(string name, bool pressed)
    signal captureEnded()

    width: 78
    height: 78
    radius: 10
    color: capture.active ? Qt.rgba(0, 0, 0, 0.35) : Qt.rgba(1, 1, 1, 0.06)
    border.width: capture.active ? 2 : 1
    border.color: Qt.rgba(1, 1, 1, 0.5)
    opacity: capture.enabled ? 1 : 0.5

    KeyboardMovePadController {
        id: capture
        onKey: function (name, pressed) { pad.key(name, pressed) }
        onCaptureEnded: pad.captureEnded()
    }

    Column {
        anchors.centerIn: parent
        spacing: 4
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: "\u2328"; font.pixelSize: 26 }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: capture.active ? S.current.arKeyboardEsc : S.current.arKeyboardCapture
            textFormat: Text.PlainText
            font.pixelSize: 12
        }
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        onPressed: capture.toggleCapture()
    }
    ToolTip.visible: hover.containsMouse
    ToolTip.text: capture.active ? S.current.arKeyboardCaptureActiveTooltip
                                 : S.current.arKeyboardCaptureTooltip

    // The help icon takes its own taps.
    Label {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        text: "?"
        font.pixelSize: 11
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            onClicked: UI.showConfirmation(S.current.arKeyboardCaptureTitle,
                                           S.current.arKeyboardCaptureHelp)
        }
    }
}
