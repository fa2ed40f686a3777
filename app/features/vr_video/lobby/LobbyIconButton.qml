import QtQuick
import QtQuick.Controls

// A small round icon button of a wing's header; a spinner takes the icon's place while busy.
Rectangle {
    id: button

    property string icon
    property string tooltip: ""
    property bool busy: false
    readonly property bool hovered: area.containsMouse
    signal tapped()

    implicitWidth: 30
    implicitHeight: 30
    radius: 15
    color: hovered && enabled ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.05)
    opacity: enabled || busy ? 1 : 0.45

    Text {
        anchors.centerIn: parent
        visible: !button.busy
        text: button.icon
        color: "white"
        font.pixelSize: 15
    }
    BusyIndicator {
        objectName: "busySpinner"
        anchors.centerIn: parent
        width: 22
        height: 22
        visible: button.busy
        running: button.busy
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.tapped()
    }

    ToolTip.visible: tooltip !== "" && hovered
    ToolTip.text: tooltip
}
