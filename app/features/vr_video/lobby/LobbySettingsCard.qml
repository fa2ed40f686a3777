import QtQuick
import QtQuick.Layouts

// A section of the lobby's settings: heading in spaced capitals above a description line, an
// optional view on their right, and the section's rows below.
Rectangle {
    id: card

    property string heading
    property string description
    property Component trailing: null
    default property alias body: rows.data

    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: Qt.rgba(1, 1, 1, 0.04)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.09)

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    text: card.heading
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    font.letterSpacing: 1.5
                }
                Text {
                    objectName: "cardDescription"
                    Layout.fillWidth: true
                    text: card.description
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: 12
                }
            }
            Loader {
                Layout.alignment: Qt.AlignTop
                active: card.trailing !== null
                sourceComponent: card.trailing
            }
        }

        ColumnLayout {
            id: rows
            Layout.fillWidth: true
            spacing: 10
        }
    }
}
