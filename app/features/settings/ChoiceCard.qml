import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// A card holding a radio button and its texts; a tap anywhere on it chooses its value.
ItemDelegate {
    id: card

    property string label: ""
    property string description: ""
    property bool selected: false

    signal chosen()

    Layout.fillWidth: true
    implicitHeight: Math.max(52, row.implicitHeight + 16)
    onClicked: card.chosen()
    background: Rectangle {
        radius: 10
        color: card.selected ? Qt.rgba(0.55, 0.36, 0.96, 0.25) : "#2A2540"
        border.color: card.selected ? AppColors.violet400 : "transparent"
        border.width: 1
    }

    contentItem: RowLayout {
        id: row
        spacing: 10
        RadioButton {
            objectName: "radio"
            checked: card.selected
            onClicked: {
                checked = Qt.binding(() => card.selected)
                card.chosen()
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: card.label
                textFormat: Text.PlainText
                font.pixelSize: 16
                Layout.fillWidth: true
            }
            Label {
                visible: card.description !== ""
                text: card.description
                textFormat: Text.PlainText
                color: AppColors.violet200
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
