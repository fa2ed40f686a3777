import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The download of one of several files: the choice of file ({title, subtitle, fileName} items),
// then the file's name, the progress and, when it failed, the error with a close button. The
// owner does the download and closes the dialog: `download(index)` asks for the chosen item,
// `dismissed()` for a close without one.
Dialog {
    id: dialog
    objectName: "fileDownloadDialog"

    property var items: []
    property bool downloading: false
    property real progress: 0
    property string error: ""
    property int chosen: 0
    readonly property bool downloadView: downloading || error !== ""

    signal download(int index)
    signal dismissed()

    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, Overlay.overlay ? Overlay.overlay.width - 40 : 560)
    // A failed download says so in its title; the last percentage would only look like a stall.
    title: error !== "" ? S.current.commonDownloadFailed
                        : downloadView ? S.current.commonDownloading : S.current.commonDownloadFile
    // Flat: the style's raised background is a shader effect that not every backend draws.
    background: Rectangle { color: dialog.Material.dialogColor; radius: 4 }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Label {
            visible: !dialog.downloadView
            text: S.current.commonSelectDownloadFile
            textFormat: Text.PlainText
        }
        Repeater {
            model: dialog.downloadView ? [] : dialog.items
            RadioButton {
                required property var modelData
                required property int index
                checked: index === dialog.chosen
                text: modelData.title + "\n" + modelData.subtitle
                onClicked: dialog.chosen = index
            }
        }
        Label {
            objectName: "downloadFileName"
            visible: dialog.downloadView
            Layout.fillWidth: true
            text: dialog.items.length > dialog.chosen ? (dialog.items[dialog.chosen].fileName || "") : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        ProgressBar {
            visible: dialog.downloadView
            Layout.fillWidth: true
            value: dialog.progress
        }
        Label {
            objectName: "downloadPercent"
            visible: dialog.downloading
            text: Math.floor(dialog.progress * 100) + "%"
        }
        Label {
            objectName: "downloadError"
            visible: dialog.error !== ""
            Layout.fillWidth: true
            text: dialog.error
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: "#EF5350"
        }
    }
    footer: DialogButtonBox {
        Button {
            visible: dialog.downloading
            enabled: false
            text: S.current.commonDownloadingEllipsis
        }
        Button {
            visible: !dialog.downloading
            text: dialog.error !== "" ? S.current.actionClose : S.current.actionCancel
            flat: true
            onClicked: dialog.dismissed()
        }
        PrimaryButton {
            objectName: "downloadButton"
            visible: !dialog.downloadView
            text: S.current.actionDownload
            onClicked: if (dialog.items.length > 0) dialog.download(dialog.chosen)
        }
    }
}
