import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A drawer row with a title, a subtitle and a switch at its end.
ItemDelegate {
    id: row

    property string title
    property string subtitle
    property bool on: false

    signal switched(bool on)

    onClicked: { row.on = !row.on; row.switched(row.on) }

    contentItem: RowLayout {
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                opacity: 0.7
                font.pixelSize: 12
            }
        }
        Switch {
            checked: row.on
            onToggled: { row.on = checked; row.switched(checked) }
        }
    }
}
