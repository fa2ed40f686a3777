import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// A tile showing one stored switch; a toggle reports the new value through `switched`.
ItemDelegate {
    id: tile

    property string title: ""
    property string subtitle: ""
    property string glyph: ""
    property bool on: false

    signal switched(bool value)

    Layout.fillWidth: true
    implicitHeight: Math.max(56, row.implicitHeight + 16)
    onClicked: tile.switched(!tile.on)

    contentItem: RowLayout {
        id: row
        spacing: 14
        Label {
            visible: tile.glyph !== ""
            text: tile.glyph
            font.pixelSize: 18
            Layout.preferredWidth: 24
            horizontalAlignment: Text.AlignHCenter
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: tile.title
                textFormat: Text.PlainText
                font.pixelSize: 16
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                visible: tile.subtitle !== ""
                text: tile.subtitle
                textFormat: Text.PlainText
                color: AppColors.violet200
                opacity: 0.8
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        OnOffSwitch {
            id: control
            objectName: "tileSwitch"
            checked: tile.on
            // The stored value decides; the switch follows it once the controller has stored.
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => tile.on)
                tile.switched(wanted)
            }
        }
    }
}
