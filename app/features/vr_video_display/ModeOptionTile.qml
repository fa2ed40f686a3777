import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// One of the two modes: icon, title and subtitle; the selected one has the accent border and fill.
Rectangle {
    id: tile
    property string glyph: ""
    property string title: ""
    property string subtitle: ""
    property bool selected: false
    signal tapped()

    implicitHeight: 96
    radius: 12
    color: selected ? Qt.rgba(0.77, 0.71, 0.99, 0.22) : Qt.rgba(1, 1, 1, 0.05)
    border.color: selected ? AppColors.violet300 : Qt.rgba(1, 1, 1, 0.15)
    border.width: selected ? 2 : 1
    Behavior on color { ColorAnimation { duration: 140 } }
    Behavior on border.color { ColorAnimation { duration: 140 } }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 4
        Label { Layout.alignment: Qt.AlignHCenter; text: tile.glyph; color: "white"; font.pixelSize: 22 }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: tile.title
            color: "white"
            font.bold: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: tile.subtitle
            color: AppColors.violet100
            font.pixelSize: 12
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
}
