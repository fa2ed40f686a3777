import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// One control button of the AR-space card: an outlined button with its icon and label.
Button {
    id: button
    property string label: ""
    property string glyph: ""

    text: (glyph.length > 0 ? glyph + "  " : "") + label
    flat: true
    Material.foreground: "white"
    contentItem: Label {
        text: button.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 40
        radius: 10
        color: button.down ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.04)
        border.color: Qt.rgba(1, 1, 1, 0.35)
        border.width: 1
    }
}
