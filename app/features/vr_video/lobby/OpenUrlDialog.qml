// The open-stream dialog's content: address and title fields, the format chips, the keep choice,
// the play button and the saved addresses. Its model checks the address and makes the result.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

Pane {
    id: dialog

    property var controller: null

    objectName: "openUrlDialog"
    width: Math.min(560, parent ? parent.width : 560)
    height: Math.min(680, parent ? parent.height : 680)
    padding: 20
    Material.theme: Material.Dark
    // The selected chips and the main button are filled with the accent under white text: the
    // window's pale accent would leave that text unreadable.
    Material.accent: AppColors.violet600
    Material.elevation: 8

    readonly property var rows: controller ? controller.bookmarkRows : []

    Component.onCompleted: urlField.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: "Open Network Stream"; font.pixelSize: 20; font.bold: true }
                Label {
                    text: "Direct MP4, MOV, MKV, WEBM, or HLS (.m3u8) URLs"
                    opacity: 0.7
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
            }
            ToolButton {
                objectName: "closeButton"
                text: "\u2715"
                onClicked: dialog.controller.dismiss()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: "Stream URL"; font.pixelSize: 12 }
            TextField {
                id: urlField
                objectName: "urlField"
                Layout.fillWidth: true
                placeholderText: "https://example.com/video-360.mp4"
                text: dialog.controller ? dialog.controller.url : ""
                rightPadding: fieldButtons.width + 8
                onTextEdited: dialog.controller.editUrl(text)
                onAccepted: dialog.controller.submit()

                Row {
                    id: fieldButtons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    ToolButton {
                        objectName: "pasteButton"
                        text: "\u{1F4CB}"
                        ToolTip.visible: hovered
                        ToolTip.text: "Paste from clipboard"
                        onClicked: dialog.controller.paste()
                    }
                    ToolButton {
                        objectName: "clearButton"
                        visible: urlField.text.length > 0
                        text: "\u2715"
                        onClicked: dialog.controller.clear()
                    }
                }
            }
            Label {
                objectName: "urlError"
                visible: text.length > 0
                text: dialog.controller ? dialog.controller.errorText : ""
                textFormat: Text.PlainText
                color: Material.color(Material.Red, Material.Shade300)
                font.pixelSize: 12
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: "Title (optional)"; font.pixelSize: 12 }
            TextField {
                objectName: "titleField"
                Layout.fillWidth: true
                placeholderText: "My 360° Stream"
                text: dialog.controller ? dialog.controller.title : ""
                onTextEdited: dialog.controller.title = text
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 6
            Label { text: "Format:"; height: 48; verticalAlignment: Text.AlignVCenter }
            Repeater {
                // kind 0 sets the coverage, kind 1 the stereo layout (declaration indices).
                model: [
                    { text: "360° Sphere", kind: 0, value: 0 },
                    { text: "VR180°", kind: 0, value: 1 },
                    { text: "2D Flat", kind: 0, value: 2 },
                    { text: "2D Mono", kind: 1, value: 0 },
                    { text: "3D SBS", kind: 1, value: 2 }
                ]
                delegate: Button {
                    required property var modelData
                    objectName: "chip_" + modelData.text
                    text: modelData.text
                    highlighted: dialog.controller !== null
                             && (modelData.kind === 0 ? dialog.controller.coverageIndex
                                                      : dialog.controller.stereoIndex) === modelData.value
                    onClicked: modelData.kind === 0 ? dialog.controller.setCoverageIndex(modelData.value)
                                                    : dialog.controller.setStereoIndex(modelData.value)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            CheckBox {
                objectName: "saveCheck"
                text: "Save URL to bookmarks"
                checked: dialog.controller !== null && dialog.controller.saveUrl
                onToggled: dialog.controller.saveUrl = checked
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "playButton"
                text: "Play Stream"
                highlighted: true
                onClicked: dialog.controller.submit()
            }
        }

        MenuSeparator { Layout.fillWidth: true; visible: dialog.rows.length > 0 }
        Label {
            objectName: "savedHeading"
            visible: dialog.rows.length > 0
            text: "Saved URLs"
            font.bold: true
        }
        ListView {
            objectName: "savedList"
            visible: dialog.rows.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.rows
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: "savedRow_" + index
                width: ListView.view.width
                onClicked: dialog.controller.pick(index)
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: modelData.primary
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: modelData.secondary.length > 0
                            text: modelData.secondary
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            opacity: 0.6
                            font.pixelSize: 12
                        }
                    }
                    ToolButton {
                        objectName: "deleteRow_" + index
                        text: "\u{1F5D1}"
                        onClicked: dialog.controller.removeSaved(index)
                    }
                }
            }
        }
        Item { Layout.fillHeight: true; visible: dialog.rows.length === 0 }
    }
}
