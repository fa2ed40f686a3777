import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// One expandable tile per monitor: switch, name and capture line, clone and remove; expanded,
// the capture resolution and frame rate.
ColumnLayout {
    id: list
    objectName: "monitorItems"
    spacing: 8

    MonitorItemsController { id: items }

    Repeater {
        model: items.monitors
        Rectangle {
            id: tile
            objectName: "monitorTile"
            property bool expanded: false
            Layout.fillWidth: true
            implicitHeight: column.implicitHeight + 16
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.05)
            border.color: Qt.rgba(1, 1, 1, 0.18)

            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.margins: 8
                RowLayout {
                    Layout.fillWidth: true
                    OnOffSwitch {
                        objectName: "monitorSwitch"
                        checked: modelData.enabled
                        onToggled: items.toggleEnabled(modelData.id, checked)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: modelData.friendlyName
                            textFormat: Text.PlainText
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.line
                            textFormat: Text.PlainText
                            opacity: 0.75
                            elide: Text.ElideRight
                            TapHandler { onTapped: tile.expanded = !tile.expanded }
                        }
                    }
                    BarIconButton {
                        glyph: "\u2750"
                        iconColor: "white"
                        tooltipText: S.current.arCloneMonitor
                        onClicked: items.copyMonitor(modelData.id)
                    }
                    BarIconButton {
                        glyph: "\u2716"
                        iconColor: "white"
                        tooltipText: S.current.arRemoveMonitor
                        onClicked: items.removeMonitor(modelData.id)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: tile.expanded
                    spacing: 16
                    ColumnLayout {
                        Label { text: S.current.arCaptureResolution; textFormat: Text.PlainText }
                        ComboBox {
                            model: items.resolutionLabels
                            currentIndex: modelData.resolutionIndex
                            onActivated: function (index) { items.setResolution(modelData.id, index) }
                        }
                    }
                    ColumnLayout {
                        Label { text: S.current.arFps; textFormat: Text.PlainText }
                        ComboBox {
                            model: items.fpsLabels
                            currentIndex: modelData.fpsIndex
                            onActivated: function (index) { items.setFps(modelData.id, index) }
                        }
                    }
                }
                Label {
                    visible: tile.expanded
                    text: S.current.arRendererResolutionNote
                    textFormat: Text.PlainText
                    opacity: 0.7
                    font.pixelSize: 12
                }
            }
        }
    }
}
