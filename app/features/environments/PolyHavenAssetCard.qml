import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// One Poly Haven asset: its thumbnail (a placeholder while it loads, when it fails or when
// there is none), its name on one line, the type badge and the download button.
Rectangle {
    id: card
    objectName: "assetCard"

    property var asset: ({})
    signal downloadRequested()

    radius: 12
    color: Qt.rgba(1, 1, 1, 0.06)
    border.color: Qt.rgba(1, 1, 1, 0.2)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.25)
            clip: true
            Image {
                id: thumbnail
                objectName: "assetThumbnail"
                anchors.fill: parent
                source: card.asset.thumbnail || ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: thumbnail.status === Image.Loading
                running: visible
            }
            Label {
                anchors.centerIn: parent
                visible: thumbnail.status !== Image.Ready && thumbnail.status !== Image.Loading
                text: "\u25A8"
                font.pixelSize: 40
                opacity: 0.5
            }
        }
        Label {
            objectName: "assetName"
            Layout.fillWidth: true
            text: card.asset.name || ""
            textFormat: Text.PlainText
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        RowLayout {
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: badge.implicitWidth + 14
                implicitHeight: badge.implicitHeight + 6
                radius: height / 2
                color: Qt.rgba(0.6, 0.5, 1, 0.25)
                Label {
                    id: badge
                    objectName: "assetBadge"
                    anchors.centerIn: parent
                    text: card.asset.badge || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            Item { Layout.fillWidth: true }
            BarIconButton {
                objectName: "assetDownload"
                glyph: "\u21E9"
                iconColor: "white"
                tooltipText: S.current.actionDownload
                onClicked: card.downloadRequested()
            }
        }
    }
}
