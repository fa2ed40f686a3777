import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// A card with an icon and a bold title that folds its content on a tap; starts unfolded.
RectangleCardWhite {
    id: section

    property string icon: ""
    property string title: ""
    property bool expanded: true
    property alias sectionContent: body.data

    implicitHeight: column.implicitHeight + 24

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Label { text: section.icon; font.pixelSize: 18 }
            Label {
                Layout.fillWidth: true
                text: section.title
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 16
            }
            Label { text: section.expanded ? "\u25B2" : "\u25BC" }
            TapHandler { onTapped: section.expanded = !section.expanded }
        }
        ColumnLayout {
            id: body
            visible: section.expanded
            Layout.fillWidth: true
            spacing: 10
        }
    }
}
