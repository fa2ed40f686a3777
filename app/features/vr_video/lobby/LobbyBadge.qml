import QtQuick

// A small tag on a thumbnail or a card: the label in small bold white on the given colour.
Rectangle {
    id: badge

    property string label
    property color tint: Qt.rgba(0, 0, 0, 0.6)

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 6
    radius: 6
    color: tint

    Text {
        id: text
        anchors.centerIn: parent
        text: badge.label
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 10
        font.weight: Font.Bold
    }
}
