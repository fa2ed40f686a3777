import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A coloured line with an icon and a message given from outside, shown as plain text.
Rectangle {
    id: banner

    property color tint: "red"
    property string glyph: "!"
    property string message: ""

    implicitHeight: row.implicitHeight + 20
    radius: 8
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.18)
    border.color: tint

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10
        Label {
            textFormat: Text.PlainText
            font.bold: true
            color: banner.tint
            text: banner.glyph
        }
        Label {
            objectName: "bannerText"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: "white"
            text: banner.message
        }
    }
}
