import QtQuick

// A small tag on a thumbnail or a card: the label in small bold type on the given colour, white
// on a dark tint and near-black on a light one (the green and amber states), so that it reads.
Rectangle {
    id: badge

    property string label
    property color tint: Qt.rgba(0, 0, 0, 0.6)
    readonly property real tintLuminance: 0.2126 * tint.r + 0.7152 * tint.g + 0.0722 * tint.b
    readonly property color textColor: tint.a > 0.8 && tintLuminance > 0.45 ? "#141414" : "white"

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 6
    radius: 6
    color: tint

    Text {
        id: text
        anchors.centerIn: parent
        text: badge.label
        textFormat: Text.PlainText
        color: badge.textColor
        font.pixelSize: 10
        font.weight: Font.Bold
    }
}
