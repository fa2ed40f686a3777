import QtQuick
import OrvelXr

// A row of the navigation rail: icon and label; the selected one is brighter with a red icon.
Rectangle {
    id: tile

    property string icon
    property string label
    property bool selected: false
    readonly property bool hovered: area.containsMouse
    signal tapped()

    implicitHeight: 38
    radius: 11
    color: selected ? Qt.rgba(1, 1, 1, 0.13) : hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
    border.width: 1
    border.color: selected ? Qt.rgba(1, 1, 1, 0.28) : "transparent"
    Behavior on color { ColorAnimation { duration: 140 } }
    Behavior on border.color { ColorAnimation { duration: 140 } }

    Row {
        anchors { left: parent.left; right: parent.right; leftMargin: 12; rightMargin: 10 }
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Text {
            width: 18
            horizontalAlignment: Text.AlignHCenter
            anchors.verticalCenter: parent.verticalCenter
            text: tile.icon
            color: tile.selected ? VrLobbyPanelRules.accent : Qt.rgba(1, 1, 1, 0.62)
            font.pixelSize: 15
            Behavior on color { ColorAnimation { duration: 140 } }
        }
        Text {
            objectName: "navTileLabel"
            width: parent.width - 28
            anchors.verticalCenter: parent.verticalCenter
            text: tile.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: tile.selected ? "white" : Qt.rgba(1, 1, 1, 0.78)
            font.pixelSize: 13
            font.weight: tile.selected ? Font.Bold : Font.Normal
        }
    }

    MouseArea {
        id: area
        objectName: "hoverArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
}
