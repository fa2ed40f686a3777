import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The strip of tabs above the browser's toolbar: close-browser button, the tabs (scrolling
// sideways, 72 to 240 wide), and the new-tab button. It only shows the tabs it is given and
// reports the user's taps.
Item {
    id: bar
    objectName: "webxrTabBar"

    property var tabs: null
    property string activeTabId: ""
    property color toolbarColor: "#2b2540"

    signal selectTab(string id)
    signal closeTab(string id)
    signal newTab()
    signal closeBrowser()

    implicitHeight: 38

    RowLayout {
        anchors.fill: parent
        spacing: 4

        ToolButton {
            objectName: "closeWebxrButton"
            Layout.alignment: Qt.AlignBottom
            implicitWidth: 36
            implicitHeight: 32
            text: "\u2715"
            ToolTip.visible: hovered
            ToolTip.text: S.current.webxrTooltipCloseWebxr
            onClicked: bar.closeBrowser()
        }

        ListView {
            id: strip
            objectName: "tabStrip"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            spacing: 2
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: bar.tabs
            delegate: Item {
                id: chromeTab
                objectName: "chromeTab_" + tabId
                readonly property bool active: tabId === bar.activeTabId
                readonly property bool loading: progress > 0 && progress < 1
                width: Math.max(72, Math.min(240, label.implicitWidth + 96))
                height: strip.height

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: chromeTab.active ? 38 : 32
                    anchors.bottomMargin: chromeTab.active ? -10 : 0
                    radius: chromeTab.active ? 10 : 6
                    color: chromeTab.active ? bar.toolbarColor
                                            : (hover.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent")
                    border.color: chromeTab.active ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                    Behavior on height { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
                    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }
                }

                HoverHandler { id: hover }
                TapHandler { onTapped: bar.selectTab(tabId) }

                RowLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 32
                    anchors.leftMargin: 10
                    anchors.rightMargin: 2
                    spacing: 8

                    Item {
                        implicitWidth: 16
                        implicitHeight: 16
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            visible: chromeTab.loading
                            running: visible
                        }
                        Rectangle {
                            anchors.fill: parent
                            visible: !chromeTab.loading
                            radius: 4
                            color: Qt.rgba(1, 1, 1, 0.18)
                            Label {
                                anchors.centerIn: parent
                                text: letter
                                textFormat: Text.PlainText
                                font.pixelSize: 10
                                font.bold: true
                            }
                        }
                    }
                    Label {
                        id: label
                        Layout.fillWidth: true
                        text: title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.weight: chromeTab.active ? Font.Medium : Font.Normal
                        opacity: chromeTab.active ? 1 : 0.85
                    }
                    Item {
                        implicitWidth: 28
                        implicitHeight: 28
                        ToolButton {
                            objectName: "closeTabButton"
                            anchors.fill: parent
                            visible: chromeTab.active || hover.hovered
                            padding: 0
                            text: "\u2715"
                            font.pixelSize: 11
                            ToolTip.visible: hovered
                            ToolTip.text: S.current.webxrTooltipCloseTab
                            onClicked: bar.closeTab(tabId)
                        }
                    }
                }
            }
        }

        ToolButton {
            objectName: "newTabButton"
            Layout.alignment: Qt.AlignBottom
            implicitWidth: 32
            implicitHeight: 32
            text: "+"
            font.pixelSize: 20
            background: Rectangle {
                radius: 6
                color: parent.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
            }
            onClicked: bar.newTab()
        }
    }
}
