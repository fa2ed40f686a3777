import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// One pose handler at work: the renderer runs in its server mode while this screen is open;
// it shows the link and the glasses, calibrates and recenters them.
Item {
    id: view
    objectName: "GameModeConnectionView"

    property var device
    /// {feature, title, icon, serverType, host + port or sensitivity + invert}
    property var handler: ({})
    property GameModeConnectionController controller: null

    Component {
        id: ownController
        GameModeConnectionController {}
    }
    Component.onCompleted: {
        if (controller === null)
            controller = ownController.createObject(view, { device: view.device,
                                                            handler: view.handler })
        controller.open()
    }
    Connections {
        target: view.controller
        function onCloseRequested() {
            const stack = view.StackView.view
            if (!stack)
                return
            if (stack.currentItem === view)
                stack.pop()
            else if (view.StackView.index > 0)
                stack.pop(stack.get(view.StackView.index - 1))
        }
    }

    readonly property bool ready: controller !== null && controller.ready
    readonly property bool calibrated: controller !== null && controller.calibrated
    readonly property string deviceName: controller ? controller.deviceName : ""

    AppContainer {
        anchors.fill: parent
        scrollable: true
        title: Component {
            Label {
                text: view.deviceName
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 26
                font.bold: true
            }
        }
        subtitle: Component {
            Label {
                text: view.controller ? view.controller.title : ""
                textFormat: Text.PlainText
                color: AppColors.violet100
            }
        }

        ColumnLayout {
            width: parent.width
            spacing: 16

            // Header: the handler and the link.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    width: 44; height: 44; radius: 10
                    color: "white"
                    Label {
                        anchors.centerIn: parent
                        text: view.controller ? view.controller.icon : ""
                        color: AppColors.seed
                        font.pixelSize: 22
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: view.controller ? view.controller.title : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.bold: true
                }
                StatusBadge {
                    objectName: "statusChip"
                    implicitHeight: 28
                    pixelSize: 14
                    tone: view.ready ? "info" : "waiting"
                    // Plain text: emoji would show as boxes where no emoji font is installed.
                    text: view.ready ? S.current.commonConnected : S.current.commonConnecting
                }
            }

            // Calibration heading with its badge.
            RowLayout {
                Layout.fillWidth: true
                Label { text: "\u2699"; font.pixelSize: 18 }
                Label {
                    Layout.fillWidth: true
                    text: S.current.gameModeCalibration
                    textFormat: Text.PlainText
                    font.bold: true
                }
                Rectangle {
                    objectName: "calibrationBadge"
                    visible: view.ready
                    radius: 12
                    implicitHeight: 24
                    implicitWidth: badgeLabel.implicitWidth + 20
                    color: view.calibrated ? "#43A047" : "#FB8C00"
                    Label {
                        id: badgeLabel
                        anchors.centerIn: parent
                        text: view.calibrated ? "\u2714 " + S.current.gameModeCalibrated
                                              : "\u2139 " + S.current.gameModeNotCalibrated
                        textFormat: Text.PlainText
                        color: "white"
                    }
                }
            }

            // Not ready: what the screen waits for.
            RowLayout {
                objectName: "connectingPanel"
                visible: !view.ready
                spacing: 12
                BusyIndicator { running: parent.visible; implicitWidth: 28; implicitHeight: 28 }
                Label {
                    objectName: "connectingText"
                    text: view.controller ? S.current[view.controller.connectingTextKey] : ""
                    textFormat: Text.PlainText
                }
            }

            // Calibrating.
            RectangleCardWhite {
                objectName: "progressPanel"
                visible: view.ready && view.controller.calibrating
                Layout.fillWidth: true
                implicitHeight: progressColumn.implicitHeight + 32
                ColumnLayout {
                    id: progressColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        Label { text: "\u23F1"; font.pixelSize: 20 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Label { text: S.current.arCalibrating; textFormat: Text.PlainText; font.bold: true }
                            Label {
                                Layout.fillWidth: true
                                text: S.current.gameModeCalibratingHint
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                color: AppColors.violet100
                            }
                        }
                        Label {
                            objectName: "progressPercent"
                            text: view.controller ? view.controller.progressPercent + "%" : ""
                            font.bold: true
                        }
                    }
                    ProgressBar {
                        Layout.fillWidth: true
                        value: view.controller ? view.controller.calibrationProgress : 0
                    }
                    Button {
                        Layout.fillWidth: true
                        text: "\u25A0 " + S.current.gameModeStopCalibration
                        Material.background: "#E53935"
                        onClicked: view.controller.stopCalibration()
                    }
                }
            }

            // Ready, not calibrating.
            RectangleCardWhite {
                objectName: "readyPanel"
                visible: view.ready && !view.controller.calibrating
                Layout.fillWidth: true
                implicitHeight: readyColumn.implicitHeight + 32
                color: view.calibrated ? Qt.rgba(0.26, 0.63, 0.28, 0.25) : Qt.rgba(0.5, 0.3, 0.9, 0.25)
                ColumnLayout {
                    id: readyColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    RowLayout {
                        Label { text: view.calibrated ? "\u2714" : "?"; font.pixelSize: 22 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Label {
                                text: view.calibrated ? S.current.gameModeCalibrationComplete
                                                      : S.current.gameModeReadyToCalibrate
                                textFormat: Text.PlainText
                                font.bold: true
                            }
                            Label {
                                Layout.fillWidth: true
                                text: view.calibrated ? S.current.gameModeCalibrationCompleteDesc
                                                      : S.current.gameModeReadyToCalibrateDesc
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                    Button {
                        objectName: "calibrationButton"
                        Layout.fillWidth: true
                        text: view.calibrated ? "\u21BB " + S.current.gameModeResetCalibration
                                              : "\u25B6 " + S.current.gameModeStartCalibration
                        Material.background: view.calibrated ? "#FB8C00" : "#7E57C2"
                        onClicked: view.calibrated ? view.controller.resetCalibration()
                                                   : view.controller.startCalibration()
                    }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: Math.max(1, Math.floor(width / 120))
                        Repeater {
                            model: [
                                { label: S.current.arRecenter, action: "recenter" },
                                { label: S.current.imuHeadTrackingTitle, action: "imu" },
                                { label: S.current.hotkeyHotkeys, action: "hotkeys" }
                            ]
                            Button {
                                required property var modelData
                                Layout.fillWidth: true
                                text: modelData.label
                                font.pixelSize: 12
                                Material.background: "#1E88E5"
                                onClicked: {
                                    if (modelData.action === "recenter")
                                        view.controller.recenter()
                                    else if (modelData.action === "imu")
                                        AppRouter.pushIfPresent("features/glasses/ImuFilterSelectionView.qml")
                                    else
                                        AppRouter.pushIfPresent("features/hotkeys/ManageHotkey.qml")
                                }
                            }
                        }
                    }
                }
            }

            // The glasses feature's settings, shown here by their file.
            Loader {
                visible: view.ready
                Layout.fillWidth: true
                Component.onCompleted: setSource(
                    "qrc:/OrvelXr/features/glasses/GlassesSettingsView.qml",
                    {"objectName": "embeddedGlassesSettings", "embedded": true, "header": true,
                     "pauseCard": false, "fovCard": false})
            }

            // Footer.
            Label {
                Layout.fillWidth: true
                text: S.current.gameModeStopHandlerHint
                textFormat: Text.PlainText
                color: AppColors.violet100
            }
            Button {
                objectName: "stopHandlerButton"
                text: "\u25A0 " + S.current.gameModeStopHandler
                Material.background: "#E53935"
                onClicked: view.controller._stopHandler()
            }
        }
    }
}
