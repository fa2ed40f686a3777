import QtQuick
import OrvelXr

// A choice of the detail wing: optional icon and a one-line label; the selected one has a red
// border and a white bold label.
Rectangle {
    id: pill

    property string label
    property string icon: ""
    property bool selected: false
    signal tapped()

    implicitHeight: 36
    radius: 11
    color: selected ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.04)
    border.width: selected ? 1.5 : 1
    border.color: selected ? VrLobbyPanelRules.accent : Qt.rgba(1, 1, 1, 0.12)
    Behavior on color { ColorAnimation { duration: 120 } }
    Behavior on border.color { ColorAnimation { duration: 120 } }

    Row {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, pill.width - 12)
        spacing: 6
        Text {
            visible: pill.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: pill.icon
            font.pixelSize: 13
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, pill.width - 12 - (pill.icon !== "" ? 24 : 0))
            text: pill.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: pill.selected ? "white" : Qt.rgba(1, 1, 1, 0.62)
            font.pixelSize: 13
            font.weight: pill.selected ? Font.Bold : Font.Normal
            Behavior on color { ColorAnimation { duration: 120 } }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: pill.tapped()
    }
}
