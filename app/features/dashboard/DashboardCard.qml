import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// A card of the dashboard: an icon in a small box, the title and a one-line subtitle, and an
// arrow; the whole card is the touch target. `stacked` puts the text below the icon row.
Rectangle {
    id: card
    property string glyph: ""
    property string title: ""
    property string subtitle: ""
    property bool stacked: false
    property bool highlighted: false
    signal clicked()

    implicitHeight: stacked ? 118 : 76
    radius: 14
    color: highlighted ? AppColors.violet800 : (area.containsMouse ? Qt.rgba(1, 1, 1, 0.14)
                                                                   : Qt.rgba(1, 1, 1, 0.08))
    border.color: highlighted ? AppColors.violet300 : AppColors.violet30050
    border.width: 1

    Rectangle {
        id: iconBox
        x: 16
        y: card.stacked ? 16 : (card.height - height) / 2
        width: 40; height: 40; radius: 10
        color: Qt.rgba(1, 1, 1, 0.12)
        Label { anchors.centerIn: parent; text: card.glyph; color: "white"; font.pixelSize: 20 }
    }
    ColumnLayout {
        x: card.stacked ? 16 : iconBox.x + iconBox.width + 14
        y: card.stacked ? iconBox.y + iconBox.height + 10 : (card.height - height) / 2
        width: card.width - x - 48
        spacing: 2
        Label {
            Layout.fillWidth: true
            text: card.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
            font.bold: true
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: card.subtitle
            textFormat: Text.PlainText
            color: AppColors.violet100
            font.pixelSize: 13
            elide: Text.ElideRight
        }
    }
    Label {
        anchors.right: parent.right
        anchors.rightMargin: 18
        y: card.stacked ? iconBox.y + 8 : (card.height - height) / 2
        text: "\u203A"
        color: AppColors.violet200
        font.pixelSize: 26
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }
}
