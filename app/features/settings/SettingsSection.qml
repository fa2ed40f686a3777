import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// One titled group of tiles in a card.
ColumnLayout {
    id: section

    property string heading: ""
    default property alias tiles: card.data

    Layout.fillWidth: true
    Layout.topMargin: 8
    spacing: 6

    Label {
        text: section.heading
        textFormat: Text.PlainText
        color: AppColors.violet300
        font.pixelSize: 14
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        Layout.leftMargin: 4
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight
        radius: 12
        color: "#2A2540"
        ColumnLayout {
            id: card
            width: parent.width
            spacing: 0
        }
    }
}
