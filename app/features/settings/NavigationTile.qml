import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// A tile that opens something: a glyph, the title, an optional value and a chevron.
ItemDelegate {
    id: tile

    property string title: ""
    property string subtitle: ""
    property string glyph: ""
    property string value: ""
    property color valueColor: AppColors.violet200
    property bool valueBold: false
    property color titleColor: AppColors.violet50
    property bool chevron: true

    Layout.fillWidth: true
    implicitHeight: Math.max(52, row.implicitHeight + 16)

    contentItem: RowLayout {
        id: row
        spacing: 14
        Label {
            visible: tile.glyph !== ""
            text: tile.glyph
            color: tile.titleColor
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
                color: tile.titleColor
                font.pixelSize: 16
                elide: Label.ElideRight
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
        Label {
            objectName: "tileValue"
            visible: tile.value !== ""
            text: tile.value
            textFormat: Text.PlainText
            color: tile.valueColor
            font.bold: tile.valueBold
        }
        Label {
            visible: tile.chevron
            text: "\u203A"
            color: AppColors.violet300
            font.pixelSize: 22
        }
    }
}
