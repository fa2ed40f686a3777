import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import OrvelXr

// The web-engine download dialog: why the runtime is needed, the install's progress and status,
// its error, and the buttons for the state it is in.
Rectangle {
    id: view
    property CefDownloadDialog dialog: null

    implicitWidth: 460
    implicitHeight: column.implicitHeight + 40
    radius: 12
    color: "#2A2540"

    FileDialog {
        id: zipPicker
        // Set when it opens: the view is made with the window, before the texts are loaded.
        onAccepted: if (view.dialog) view.dialog.installLocalZip(decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, "")))
    }

    ColumnLayout {
        id: column
        visible: view.dialog !== null
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 12

        RowLayout {
            Label {
                objectName: "dialogTitle"
                text: view.dialog ? view.dialog.title : ""
                font.pixelSize: 20
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            Rectangle {
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.12)
                implicitWidth: arch.implicitWidth + 12
                implicitHeight: arch.implicitHeight + 4
                Label { id: arch; anchors.centerIn: parent; text: view.dialog ? view.dialog.architectureName : "" }
            }
        }

        ColumnLayout {
            visible: view.dialog !== null && view.dialog.showsProgress
            Layout.fillWidth: true
            spacing: 6
            ProgressBar {
                objectName: "progressBar"
                Layout.fillWidth: true
                indeterminate: view.dialog !== null && view.dialog.indeterminate && !view.dialog.completed
                value: view.dialog ? (view.dialog.completed ? 1 : view.dialog.progress) : 0
                Material.accent: view.dialog && view.dialog.completed ? "#66bb6a" : AppColors.violet200
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "statusLine"
                    text: view.dialog ? view.dialog.statusLine : ""
                    textFormat: Text.PlainText
                    color: view.dialog && view.dialog.completed ? "#66bb6a" : "white"
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label { text: view.dialog ? view.dialog.percentText : "" }
            }
        }

        ColumnLayout {
            visible: view.dialog !== null && !view.dialog.showsProgress
            Layout.fillWidth: true
            spacing: 8
            Label {
                text: "Orvel Web Engine is required for RiRidid to Use WebApps in RiRidid"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                text: "You can manage or disable WebApps anytime in Settings \u2192 Web Applications."
                wrapMode: Text.Wrap
                opacity: 0.7
                Layout.fillWidth: true
            }
            Button {
                text: "Pick local ZIP file instead"
                flat: true
                onClicked: {
                    zipPicker.nameFilters = [S.current.fileFilterZipArchives]
                    zipPicker.open()
                }
            }
        }

        Rectangle {
            visible: view.dialog !== null && view.dialog.error !== ""
            Layout.fillWidth: true
            implicitHeight: errorText.implicitHeight + 16
            radius: 6
            color: Qt.rgba(0.94, 0.33, 0.31, 0.18)
            Label {
                id: errorText
                objectName: "errorText"
                x: 8
                y: 8
                width: parent.width - 16
                text: view.dialog ? "\u26A0 " + view.dialog.error : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                visible: view.dialog !== null && view.dialog.downloading
                enabled: false
                text: CommonTexts.get("commonDownloadingEllipsis")
            }
            Button {
                visible: view.dialog !== null && !view.dialog.downloading && view.dialog.completed
                text: CommonTexts.get("actionDone")
                onClicked: view.dialog.done()
            }
            Button {
                visible: view.dialog !== null && !view.dialog.downloading && !view.dialog.completed
                flat: true
                text: CommonTexts.get("actionCancel")
                onClicked: view.dialog.cancel()
            }
            FilledButton {
                objectName: "dialogMainButton"
                visible: view.dialog !== null && view.dialog.canDownload && !view.dialog.downloading
                         && !view.dialog.completed
                text: view.dialog ? view.dialog.mainLabel : ""
                onClicked: view.dialog.startInstall()
            }
        }
    }
}
