import QtQuick
import OrvelXr
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The open dialogs of UI, the newest on top: confirmation dialogs close on a click outside;
// the progress indicator blocks the window, with the page behind it blurred.
Item {
    id: dialogLayer

    /// The page to blur behind a progress indicator.
    property Item blurSource: null

    anchors.fill: parent

    Repeater {
        objectName: "dialogRepeater"
        model: UI.dialogs

        delegate: Item {
            id: entry
            required property var modelData
            readonly property var route: modelData
            readonly property alias alert: alert
            readonly property alias progress: progress
            anchors.fill: parent

            Dialog {
                id: alert
                objectName: "alertDialog"
                parent: Overlay.overlay
                visible: entry.route.kind === "alert"
                modal: true
                anchors.centerIn: parent
                width: Math.min(parent.width - 64, 560)
                title: entry.route.title
                closePolicy: entry.route.dismissible ? Popup.CloseOnPressOutside | Popup.CloseOnEscape
                                                     : Popup.NoAutoClose
                onClosed: entry.route.dismiss()
                Overlay.modal: Rectangle { color: "#99000000" }
                background: Rectangle {
                    color: AppColors.violet900
                    radius: 12
                    border.color: AppColors.violet30050
                    border.width: 1
                }
                header: Label {
                    text: alert.title
                    textFormat: Text.PlainText
                    visible: text.length > 0
                    padding: 24
                    bottomPadding: 0
                    color: "white"
                    font.pixelSize: 20
                    font.bold: true
                    wrapMode: Text.Wrap
                }

                enter: Transition {
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 }
                }

                contentItem: Label {
                    color: AppColors.violet100
                    text: entry.route.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }

                footer: DialogButtonBox {
                    alignment: Qt.AlignRight
                    background: Item {}
                    Repeater {
                        model: entry.route.actionLabels
                        delegate: Button {
                            objectName: "dialogAction" + index
                            required property int index
                            required property string modelData
                            text: modelData
                            flat: true
                            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                            onClicked: entry.route.trigger(index)
                        }
                    }
                }
            }

            Popup {
                id: progress
                objectName: "progressIndicator"
                parent: Overlay.overlay
                visible: entry.route.kind === "progress"
                modal: true
                closePolicy: Popup.NoAutoClose
                anchors.centerIn: parent
                width: parent.width
                height: parent.height
                padding: 0
                background: Item {
                    // A cheap blur: the page drawn at an eighth of its size, then stretched.
                    ShaderEffectSource {
                        anchors.fill: parent
                        visible: dialogLayer.blurSource !== null
                        sourceItem: dialogLayer.blurSource
                        textureSize: Qt.size(Math.max(1, width / 8), Math.max(1, height / 8))
                        smooth: true
                        live: true
                    }
                    Rectangle {
                        anchors.fill: parent
                        color: "#66000000"
                    }
                }
                Overlay.modal: Item {}

                contentItem: Item {
                    ColumnLayout {
                        anchors.centerIn: parent
                        spacing: 16
                        BusyIndicator {
                            Layout.alignment: Qt.AlignHCenter
                            running: progress.visible
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            visible: text.length > 0
                            text: entry.route.content
                            textFormat: Text.PlainText
                            color: AppColors.violet50
                        }
                    }
                }
            }
        }
    }
}
