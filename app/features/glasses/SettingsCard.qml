import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// A card of the glasses screens: a title, an optional description under it, an optional control
// at the right of the title and an optional body below.
RectangleCardWhite {
    id: card

    property string title: ""
    property string description: ""
    property Item control: null
    property Item body: null

    onControlChanged: if (control) control.parent = controlSlot
    onBodyChanged: if (body) {
        body.parent = bodySlot
        body.width = Qt.binding(() => bodySlot.width)
    }

    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: card.title
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.bold: true
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    visible: card.description.length > 0
                    text: card.description
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    opacity: 0.75
                    font.pixelSize: 13
                }
            }
            Item {
                id: controlSlot
                implicitWidth: card.control ? card.control.implicitWidth : 0
                implicitHeight: card.control ? card.control.implicitHeight : 0
            }
        }
        Item {
            id: bodySlot
            visible: card.body !== null
            Layout.fillWidth: true
            implicitHeight: card.body ? card.body.implicitHeight : 0
        }
    }
}
