import QtQuick
import QtQuick.Controls

// A small button of the rail's bottom row: icon and label centred; brighter while hovered.
Rectangle {
    id: button

    property string icon
    property string label
    property string tooltip: ""
    readonly property bool hovered: area.containsMouse
    signal tapped()

    implicitHeight: 34
    radius: 10
    color: hovered ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.05)
    border.width: 1
    border.color: hovered ? Qt.rgba(1, 1, 1, 0.3) : Qt.rgba(1, 1, 1, 0.1)
    Behavior on color { ColorAnimation { duration: 140 } }
    Behavior on border.color { ColorAnimation { duration: 140 } }

    Row {
        anchors.centerIn: parent
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.icon
            color: Qt.rgba(1, 1, 1, 0.8)
            font.pixelSize: 13
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }

    MouseArea {
        id: area
        objectName: "hoverArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.tapped()
    }

    ToolTip.visible: tooltip !== "" && hovered
    ToolTip.text: tooltip
}
