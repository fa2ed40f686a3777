import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The WebXR screen: hosts the browser for the dashboard's glasses and feeds it the head pose.
// Until the WebXR browser is built, a stand-in panel shows what the host gives it: the banner,
// the glasses-active dot, the menu entries, and the poses of an entered session.
Item {
    id: view
    objectName: "WebXRView"

    property var device
    property WebXRHostController controller: null

    Component {
        id: ownController
        WebXRHostController {}
    }
    Component.onCompleted: {
        if (controller === null)
            controller = ownController.createObject(view, { device: view.device })
    }

    readonly property var pose: controller ? controller.lastPose : ({})

    function pushPage(page) {
        if (view.StackView.view)
            view.StackView.view.push(page)
    }
    function degrees(value) { return value === undefined ? "–" : value.toFixed(1) + "°" }

    AppContainer {
        anchors.fill: parent
        title: Component {
            Label {
                text: S.current.webxrDrawerTitle
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 26
                font.bold: true
            }
        }

        RowLayout {
            width: parent.width
            height: view.height - 200
            spacing: 16

            // The browser's place.
            RectangleCardWhite {
                objectName: "browserStandIn"
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12

                    RowLayout {
                        Layout.fillWidth: true
                        Rectangle {
                            radius: 8
                            color: Qt.rgba(1, 1, 1, 0.12)
                            implicitWidth: tabLabel.implicitWidth + 24
                            implicitHeight: 32
                            Label {
                                id: tabLabel
                                anchors.centerIn: parent
                                text: S.current.webxrTabHome
                                textFormat: Text.PlainText
                            }
                        }
                        Item { Layout.fillWidth: true }
                        Rectangle {
                            objectName: "glassesActiveDot"
                            visible: view.controller !== null && view.controller.showActiveDot
                            width: 14; height: 14; radius: 7
                            color: "#4CAF50"
                        }
                    }

                    Rectangle {
                        objectName: "connectingBanner"
                        visible: view.controller !== null && view.controller.showConnectingBanner
                        Layout.fillWidth: true
                        implicitHeight: 44
                        radius: 10
                        color: Qt.rgba(0, 0, 0, 0.25)
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 10
                            BusyIndicator { running: parent.visible; implicitWidth: 28; implicitHeight: 28 }
                            Label {
                                Layout.fillWidth: true
                                text: view.controller ? view.controller.bannerText : ""
                                textFormat: Text.PlainText
                            }
                        }
                    }

                    // The head pose as the browser receives it.
                    GridLayout {
                        objectName: "poseReadout"
                        columns: 2
                        columnSpacing: 24
                        Label { text: S.current.commonYaw; textFormat: Text.PlainText; opacity: 0.8 }
                        Label { text: view.degrees(view.pose.yaw); textFormat: Text.PlainText; font.bold: true }
                        Label { text: S.current.commonPitch; textFormat: Text.PlainText; opacity: 0.8 }
                        Label { text: view.degrees(view.pose.pitch); textFormat: Text.PlainText; font.bold: true }
                        Label { text: S.current.commonRoll; textFormat: Text.PlainText; opacity: 0.8 }
                        Label { text: view.degrees(view.pose.roll); textFormat: Text.PlainText; font.bold: true }
                    }

                    Item { Layout.fillHeight: true }

                    RowLayout {
                        Layout.fillWidth: true
                        PrimaryButton {
                            objectName: "enterButton"
                            Layout.fillWidth: true
                            enabled: view.controller !== null && !view.controller.serverActive
                            text: S.current.actionStart
                            onClicked: view.controller.enterVr()
                        }
                        Button {
                            Layout.fillWidth: true
                            enabled: view.controller !== null && view.controller.serverActive
                            flat: true
                            font.capitalization: Font.MixedCase
                            text: S.current.actionDisconnect
                            onClicked: view.controller.exitVr()
                        }
                    }
                }
            }

            // The entries the host adds to the browser's menu.
            RectangleCardWhite {
                objectName: "hostMenu"
                Layout.preferredWidth: 300
                Layout.fillHeight: true
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 4
                    ItemDelegate {
                        objectName: "headTrackingEntry"
                        visible: view.controller !== null && view.controller.rendererConnected
                        Layout.fillWidth: true
                        text: "\u2699  " + S.current.webxrHeadTrackingSettings
                        onClicked: view.pushPage("qrc:/OrvelXr/features/glasses/GlassesSettingsView.qml")
                    }
                    MenuSeparator {
                        visible: view.controller !== null && view.controller.rendererConnected
                        Layout.fillWidth: true
                    }
                    MenuSeparator { Layout.fillWidth: true }
                    ItemDelegate {
                        objectName: "manageHotkeysEntry"
                        Layout.fillWidth: true
                        contentItem: ColumnLayout {
                            spacing: 2
                            Label { text: S.current.settingsManageHotkeys; textFormat: Text.PlainText }
                            Label {
                                text: S.current.webxrManageHotkeysSubtitle
                                textFormat: Text.PlainText
                                opacity: 0.7
                                font.pixelSize: 12
                            }
                        }
                        onClicked: view.pushPage("qrc:/OrvelXr/features/hotkeys/ManageHotkey.qml")
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }
    }
}
