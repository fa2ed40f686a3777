import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The gamepad server: checks the virtual-pad driver, then runs the UDP server that feeds a
// remote gamepad into the virtual Xbox 360 pad.
Item {
    id: view
    objectName: "GamepadView"

    property GamepadController controller: null

    Component {
        id: ownController
        GamepadController {}
    }
    Component.onCompleted: {
        if (controller === null)
            controller = ownController.createObject(view)
        Qt.callLater(function () { view.controller.firstFrame() })
    }

    readonly property string gate: controller ? controller.gate : "loading"
    readonly property bool busy: controller !== null && controller.busy
    readonly property bool checking: controller !== null && controller.checking

    AppContainer {
        anchors.fill: parent
        scrollable: true
        title: Component {
            Label {
                text: S.current.gamepadTitle
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 26
                font.bold: true
            }
        }
        subtitle: Component {
            Label {
                objectName: "gamepadSubtitle"
                text: view.gate === "loading" ? S.current.gamepadCheckingDriver
                    : view.gate === "installRequired" ? S.current.gamepadUinputPrompt
                    : view.controller.serverRunning ? S.current.gamepadServerRunning
                    : S.current.gamepadStartServerHint
                textFormat: Text.PlainText
                color: AppColors.violet100
                wrapMode: Text.WordWrap
            }
        }

        ColumnLayout {
            width: parent.width
            spacing: 16

            BusyIndicator {
                objectName: "gamepadLoading"
                visible: view.gate === "loading"
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }

            // No driver: install it, then check again.
            ColumnLayout {
                objectName: "gamepadInstallBody"
                visible: view.gate === "installRequired"
                Layout.fillWidth: true
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    objectName: "gamepadInstallText"
                    text: view.controller.driverNodeMissing ? S.current.gamepadUinputAbsent
                                                            : S.current.gamepadUinputMissing
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    spacing: 12
                    PrimaryButton {
                        objectName: "installDriverButton"
                        text: (view.busy ? "\u23F3 " : "\u2B07 ") + S.current.gamepadUinputInstall
                        enabled: !view.busy
                        onClicked: view.controller.launchInstaller()
                    }
                    Button {
                        objectName: "checkAgainButton"
                        text: (view.checking ? "\u23F3 " : "\u21BB ") + S.current.actionCheckAgain
                        flat: true
                        enabled: !view.busy && !view.checking
                        onClicked: view.controller.checkAgain()
                    }
                }
            }

            // The driver is there: the server.
            ColumnLayout {
                objectName: "gamepadReadyBody"
                visible: view.gate === "ready"
                Layout.fillWidth: true
                spacing: 16

                RectangleCardWhite {
                    Layout.fillWidth: true
                    implicitHeight: driverRow.implicitHeight + 24
                    RowLayout {
                        id: driverRow
                        anchors.fill: parent
                        anchors.margins: 12
                        Label { text: "\u2714"; color: "#66BB6A"; font.pixelSize: 22 }
                        ColumnLayout {
                            spacing: 2
                            Label {
                                text: S.current.gamepadUinputLabel
                                textFormat: Text.PlainText
                                font.bold: true
                            }
                            Label {
                                objectName: "driverVersionLabel"
                                text: S.current.format("commonVersion",
                                               view.controller ? view.controller.driverVersion : "")
                                textFormat: Text.PlainText
                                color: AppColors.violet100
                            }
                        }
                        Item { Layout.fillWidth: true }
                        ToolButton {
                            text: "\u2699"
                            enabled: !view.busy && !view.checking
                            onClicked: view.controller.launchInstaller()
                        }
                        ToolButton {
                            text: view.checking ? "\u23F3" : "\u21BB"
                            enabled: !view.busy && !view.checking
                            onClicked: view.controller.checkAgain()
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    KInputTextField {
                        objectName: "hostField"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 3
                        label: S.current.commonHost
                        hint: S.current.gamepadHostHint
                        text: view.controller ? view.controller.host : ""
                        onTextChanged: if (view.controller) view.controller.host = text
                    }
                    KInputTextField {
                        objectName: "portField"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 2
                        label: S.current.commonPort
                        hint: "5000"
                        keyboardType: "number"
                        text: view.controller ? view.controller.port : ""
                        onTextChanged: if (view.controller) view.controller.port = text
                    }
                }

                Button {
                    objectName: "serverButton"
                    Layout.fillWidth: true
                    Material.background: AppColors.violet100
                    text: view.controller && view.controller.serverRunning
                          ? "\u25A0 " + S.current.gamepadStopServer
                          : "\u25CE " + S.current.gamepadStartServer
                    enabled: !view.busy
                    onClicked: view.controller.serverRunning ? view.controller.stopServer()
                                                             : view.controller.startServer()
                }
            }
        }
    }
}
