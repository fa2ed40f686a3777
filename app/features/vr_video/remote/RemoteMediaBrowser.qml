// The remote panel's browser: the trail of folders, the quality and refresh buttons, and the
// grid of folder and video cards of the current level (or the loading, error or empty panel).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

Item {
    id: browser

    property var model: null

    objectName: "remoteMediaBrowser"
    Material.theme: Material.Dark
    // The selected chips and the main button are filled with the accent under white text: the
    // window's pale accent would leave that text unreadable.
    Material.accent: AppColors.violet600

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "backButton"
                visible: browser.model !== null && browser.model.crumbs.length > 0
                text: "\u2190"
                ToolTip.visible: hovered
                ToolTip.text: "Back"
                onClicked: browser.model.goToCrumb(browser.model.crumbs.length - 2)
            }
            Flickable {
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                contentWidth: trail.width
                clip: true
                Row {
                    id: trail
                    spacing: 6
                    Button {
                        text: "\u{1F5A5} " + (browser.model ? browser.model.serverName : "")
                        flat: browser.model !== null && browser.model.crumbs.length > 0
                        font.bold: !flat
                        onClicked: if (flat) browser.model.goToCrumb(-1)
                    }
                    Repeater {
                        model: browser.model ? browser.model.crumbs : []
                        delegate: Row {
                            required property string modelData
                            required property int index
                            spacing: 6
                            Label { text: "\u203A"; anchors.verticalCenter: parent.verticalCenter }
                            Button {
                                readonly property bool current: index === browser.model.crumbs.length - 1
                                text: modelData
                                flat: !current
                                font.bold: current
                                onClicked: if (!current) browser.model.goToCrumb(index)
                            }
                        }
                    }
                }
            }
            Button {
                objectName: "qualityButton"
                text: browser.model ? browser.model.qualityLabel : ""
                highlighted: text !== "Original"
                ToolTip.visible: hovered
                ToolTip.text: "Stream Quality"
                onClicked: qualityMenu.open()
                Menu {
                    id: qualityMenu
                    Repeater {
                        model: ["Original", "1080p", "720p", "480p"]
                        delegate: MenuItem {
                            required property string modelData
                            text: modelData
                            checkable: true
                            checked: browser.model !== null && browser.model.qualityLabel === modelData
                            onTriggered: browser.model.chooseQuality(modelData)
                        }
                    }
                }
            }
            ToolButton {
                text: "\u21BB"
                enabled: browser.model !== null && !browser.model.loading
                ToolTip.visible: hovered
                ToolTip.text: "Refresh"
                onClicked: browser.model.reload()
            }
        }

        // Loading, a failure with its retry, or an empty level; scrolls when it does not fit.
        Flickable {
            objectName: "browserPanel"
            visible: browser.model !== null && browser.model.panelText.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: Math.max(panelColumn.implicitHeight, height)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: panelColumn
                width: parent.width
                height: parent.height
                spacing: 12
                Item { Layout.fillHeight: true }
                BusyIndicator {
                    objectName: "loadingSpinner"
                    visible: browser.model !== null && browser.model.loading
                    running: visible
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    objectName: "panelText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: browser.model ? browser.model.panelText : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    opacity: 0.8
                }
                Button {
                    objectName: "retryButton"
                    visible: browser.model !== null && browser.model.failed
                    Layout.alignment: Qt.AlignHCenter
                    text: "Retry"
                    onClicked: browser.model.reload()
                }
                Item { Layout.fillHeight: true }
            }
        }

        GridView {
            id: grid
            objectName: "browserGrid"
            visible: browser.model !== null && browser.model.panelText.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            readonly property int columns: browser.model ? browser.model.columns(width) : 1
            cellWidth: width / columns
            // Cards 14 apart, each 1.28 wide to 1 high.
            cellHeight: (cellWidth - 14) / 1.28 + 14
            model: browser.model ? browser.model.cards : []
            delegate: Item {
                required property var modelData
                required property int index
                width: grid.cellWidth
                height: grid.cellHeight
                Rectangle {
                    id: card
                    anchors.fill: parent
                    anchors.margins: 7
                    radius: 8
                    color: hover.hovered ? "#2a3340" : "#1d232b"
                    border.color: hover.hovered ? "#7aa7ff" : "#33ffffff"
                    Behavior on border.color { ColorAnimation { duration: 160 } }
                    Behavior on color { ColorAnimation { duration: 160 } }
                    HoverHandler { id: hover }
                    TapHandler { onTapped: browser.model.openCard(index) }
                    Rectangle {
                        id: picture
                        anchors { left: parent.left; right: parent.right; top: parent.top }
                        height: parent.height - 30
                        radius: 8
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#3a4a63" }
                            GradientStop { position: 1; color: "#1b2230" }
                        }
                        Image {
                            id: thumbnail
                            anchors.fill: parent
                            source: modelData.thumbnail
                            fillMode: Image.PreserveAspectCrop
                            visible: status === Image.Ready
                        }
                        // The placeholder, while there is no picture or it failed to load.
                        Label {
                            visible: thumbnail.status !== Image.Ready
                            anchors.centerIn: parent
                            text: modelData.folder ? "\u{1F4C1}" : "\u{1F39E}"
                            font.pixelSize: 34
                        }
                        Rectangle {
                            objectName: "playVeil_" + index
                            visible: !modelData.folder && hover.hovered
                            anchors.fill: parent
                            radius: 8
                            color: "#8c000000"
                            Rectangle {
                                anchors.centerIn: parent
                                width: 48
                                height: 48
                                radius: 24
                                color: "#e6ffffff"
                                Label {
                                    anchors.centerIn: parent
                                    anchors.horizontalCenterOffset: 2
                                    text: "\u25B6"
                                    color: "#101418"
                                    font.pixelSize: 20
                                }
                            }
                        }
                        Row {
                            anchors { left: parent.left; top: parent.top; margins: 8 }
                            spacing: 4
                            Label {
                                text: modelData.folder ? "Folder" : modelData.coverage
                                font.pixelSize: 11
                                padding: 3
                                background: Rectangle { color: "#99000000"; radius: 4 }
                            }
                            Label {
                                visible: !modelData.folder && modelData.sbs
                                text: "SBS 3D"
                                font.pixelSize: 11
                                padding: 3
                                background: Rectangle { color: "#cc3d6bff"; radius: 4 }
                            }
                        }
                        Label {
                            visible: modelData.duration.length > 0
                            anchors { right: parent.right; bottom: parent.bottom; margins: 8 }
                            text: modelData.duration
                            font.pixelSize: 11
                            padding: 3
                            background: Rectangle { color: "#99000000"; radius: 4 }
                        }
                        Rectangle {
                            visible: modelData.progress > 0
                            anchors { left: parent.left; bottom: parent.bottom }
                            height: 3
                            width: parent.width * modelData.progress
                            color: "#ff5252"
                        }
                    }
                    Label {
                        anchors { left: parent.left; right: parent.right; top: picture.bottom; margins: 8 }
                        text: modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
