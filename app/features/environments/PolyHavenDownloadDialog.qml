import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import OrvelXr

// The download of one Poly Haven asset: its EXR files by resolution, the size of the chosen
// one, the progress, and after the download the export of the file.
EnvironmentDialog {
    id: dialog

    property alias assetId: download.assetId
    property string assetName: ""
    readonly property alias controller: download

    title: assetName
    width: 440 + leftPadding + rightPadding
    closePolicy: Popup.CloseOnEscape

    PolyHavenDownloadController { id: download }
    Component.onCompleted: download.loadOptions()

    FileDialog {
        id: exportDialog
        title: S.current.polyHavenExportAsset
        fileMode: FileDialog.SaveFile
        acceptLabel: S.current.actionSave  // else the style's dialog offers to open
        onAccepted: download.exportDownloadedFile(selectedFile)
    }

    contentItem: ColumnLayout {
        spacing: 10
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: download.loading
            running: visible
        }
        Label {
            objectName: "downloadError"
            visible: !download.loading && download.error.length > 0
            Layout.fillWidth: true
            text: S.current.format("polyHavenDownloadError", download.error)
            textFormat: Text.PlainText
            color: AppColors.error
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            visible: !download.loading && download.error.length === 0
            Layout.fillWidth: true
            spacing: 8
            Label { text: S.current.polyHavenSelectResolution; textFormat: Text.PlainText }
            ComboBox {
                objectName: "resolutionBox"
                Layout.fillWidth: true
                model: download.labels
                currentIndex: download.selectedIndex
                enabled: !download.downloading
                onActivated: (index) => download.select(index)
            }
            Label {
                objectName: "sizeText"
                visible: download.sizeText.length > 0
                text: download.sizeText
                textFormat: Text.PlainText
                opacity: 0.8
            }
            ColumnLayout {
                visible: download.downloading
                Layout.fillWidth: true
                ProgressBar {
                    objectName: "downloadProgress"
                    Layout.fillWidth: true
                    value: download.progress
                    indeterminate: download.progress <= 0
                }
                RowLayout {
                    Label { text: S.current.commonDownloadingEllipsis; textFormat: Text.PlainText }
                    Item { Layout.fillWidth: true }
                    Label { objectName: "percentText"; text: download.percentText }
                }
            }
            ColumnLayout {
                visible: download.downloaded
                Layout.fillWidth: true
                Label {
                    objectName: "downloadSuccess"
                    text: S.current.polyHavenDownloadSuccess
                    textFormat: Text.PlainText
                    color: AppColors.success
                }
                Button {
                    objectName: "exportButton"
                    text: S.current.polyHavenExportAsset
                    onClicked: {
                        exportDialog.selectedFile = download.exportTarget()
                        exportDialog.open()
                    }
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "closeButton"
                text: S.current.actionClose
                flat: true
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: "downloadButton"
                visible: !download.loading && !download.downloaded
                enabled: !download.downloading
                text: S.current.actionDownload
                onClicked: download.startDownload()
            }
        }
    }
}
