import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The browsing history in a sheet over the browser: open a page again, delete one entry or
// clear all. It shows its own copy of the list; the browser reads storage again when it closes.
Drawer {
    id: sheet
    objectName: "webxrHistorySheet"

    required property WebxrBrowserState browser
    property var entries: []

    /// Share of the available height: opens at 55 %, dragged between 35 % and 90 %; dragged
    /// below the least it closes.
    property real share: 0.55

    edge: Qt.BottomEdge
    interactive: false
    width: parent ? parent.width : 800
    height: (parent ? parent.height : 700) * share
    Material.background: "#241f36"

    onAboutToShow: { share = 0.55; entries = browser.history }
    onClosed: browser.reloadHistory()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        Item {
            Layout.fillWidth: true
            implicitHeight: 44
            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real startShare: 0.55
                onActiveChanged: {
                    if (active) {
                        startShare = sheet.share
                    } else if (sheet.share <= 0.35) {
                        sheet.close()
                    }
                }
                onTranslationChanged: {
                    const available = sheet.parent ? sheet.parent.height : 700
                    sheet.share = Math.max(0.35, Math.min(0.9, startShare - translation.y / available))
                }
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: -4
                width: 36
                height: 4
                radius: 2
                color: Qt.rgba(1, 1, 1, 0.3)
            }
            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Label { text: "\u29d6"; font.pixelSize: 18 }
                Label {
                    text: S.current.webxrHistoryTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.bold: true
                }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Button {
                    objectName: "clearAllButton"
                    flat: true
                    visible: !sheet.browser.incognito && sheet.entries.length > 0
                    font.capitalization: Font.MixedCase
                    text: S.current.webxrHistoryClearAll
                    onClicked: { sheet.browser.clearHistory(); sheet.entries = [] }
                }
                ToolButton {
                    objectName: "closeHistoryButton"
                    text: "\u2715"
                    onClicked: sheet.close()
                }
            }
        }
        Label {
            visible: sheet.browser.incognito
            text: S.current.webxrHistoryIncognitoNotice
            textFormat: Text.PlainText
            opacity: 0.8
        }
        MenuSeparator { Layout.fillWidth: true }

        Label {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.entries.length === 0
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: sheet.browser.incognito ? S.current.webxrHistoryEmptyIncognito : S.current.webxrHistoryEmpty
            textFormat: Text.PlainText
            opacity: 0.7
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.entries.length > 0
            clip: true
            model: sheet.entries
            delegate: ItemDelegate {
                width: ListView.view.width
                onClicked: { sheet.close(); sheet.browser.navigateToUrl(modelData.url) }
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        implicitWidth: 32
                        implicitHeight: 32
                        radius: 16
                        color: "#5e35b1"
                        Label { anchors.centerIn: parent; text: modelData.badge; textFormat: Text.PlainText }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.subtitle + " \u00b7 " + modelData.visited
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            opacity: 0.7
                            font.pixelSize: 12
                        }
                    }
                    ToolButton {
                        text: "\u2716"
                        onClicked: sheet.entries = sheet.browser.removeHistoryEntry(modelData.url)
                    }
                }
            }
        }
    }
}
