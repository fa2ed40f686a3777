import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The lobby's head-tracking settings, shown in the centre wing: IMU calibration, the spatial
// view's field of view and panel distance (3D lobby only), and the axis mapping. It holds no
// state: the lobby passes the values in and stores what the signals report.
Flickable {
    id: panel

    property bool glassesConnected: false
    property bool calibrated: false
    /// False for the virtual device: nothing to calibrate.
    property bool hasImu: true
    property bool calibrating: false
    property real calibrationProgress: 0
    property real fov: VrLobbyPanelRules.fovReset()
    property real distance: VrLobbyPanelRules.distanceReset()
    property bool swapAxes: false
    property bool invertPitch: false
    property bool invertYaw: false
    property bool spatialMode: false

    signal startCalibration()
    signal stopCalibration()
    signal resetCalibration()
    signal fovEdited(real value)
    signal distanceEdited(real value)
    signal swapAxesEdited(bool on)
    signal invertPitchEdited(bool on)
    signal invertYawEdited(bool on)
    signal recenter()

    readonly property string calibrationAction: VrLobbyPanelRules.calibrationAction(calibrated, calibrating)

    contentHeight: cards.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.08)
    }

    ColumnLayout {
        id: cards
        width: panel.width
        spacing: 14

        LobbySettingsCard {
            objectName: "calibrationCard"
            Layout.fillWidth: true
            heading: "IMU CALIBRATION"
            description: VrLobbyPanelRules.calibrationDescription(
                             panel.glassesConnected, panel.calibrated, panel.calibrating,
                             panel.hasImu)
            trailing: LobbyBadge {
                objectName: "calibrationBadge"
                label: VrLobbyPanelRules.calibrationBadge(
                           panel.calibrated, panel.calibrating, panel.calibrationProgress)
                tint: panel.calibrated ? VrLobbyPanelRules.okBadge : VrLobbyPanelRules.waitBadge
            }

            ProgressBar {
                id: calibrationBar
                objectName: "calibrationBar"
                Layout.fillWidth: true
                visible: panel.calibrating && !panel.calibrated
                from: 0
                to: 1
                value: panel.calibrationProgress
                indeterminate: !(panel.calibrationProgress > 0)
                Material.accent: VrLobbyPanelRules.accent
                implicitHeight: 5
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Button {
                    id: calibrationButton
                    objectName: "calibrationButton"
                    Layout.fillWidth: true
                    enabled: panel.glassesConnected && panel.hasImu
                    text: (panel.calibrationAction === "stop" ? "■  "
                           : panel.calibrationAction === "reset" ? "↺  " : "◎  ")
                          + VrLobbyPanelRules.calibrationButtonLabel(panel.calibrated, panel.calibrating)
                    contentItem: Text {
                        text: calibrationButton.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        // Disabled: a grey that still reads on the disabled fill.
                        color: calibrationButton.enabled ? "white" : "#C8C3D4"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 11
                        color: !calibrationButton.enabled ? "#3A3447"
                               : panel.calibrated ? "#b8743a" : VrLobbyPanelRules.accent
                        opacity: calibrationButton.down ? 0.8 : 1
                    }
                    onClicked: {
                        if (panel.calibrationAction === "stop") panel.stopCalibration()
                        else if (panel.calibrationAction === "reset") panel.resetCalibration()
                        else panel.startCalibration()
                    }
                }
                Button {
                    id: recenterButton
                    objectName: "settingsRecenterButton"
                    visible: panel.spatialMode
                    text: "⌖  Recenter"
                    contentItem: Text {
                        text: recenterButton.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: "white"
                        font.pixelSize: 13
                    }
                    background: Rectangle {
                        implicitWidth: 120
                        implicitHeight: 40
                        radius: 11
                        color: recenterButton.down ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, 0.35)
                    }
                    onClicked: panel.recenter()
                }
            }
        }

        LobbySettingsCard {
            objectName: "spatialCard"
            Layout.fillWidth: true
            visible: panel.spatialMode
            heading: "SPATIAL VIEW"
            description: "Adjust the 3D view's camera field of view and panel distance"

            LobbySliderRow {
                objectName: "fovRow"
                Layout.fillWidth: true
                label: "Field of View (FOV)"
                valueText: VrLobbyPanelRules.fovText(panel.fov)
                value: panel.fov
                from: VrLobbyPanelRules.fovMin()
                to: VrLobbyPanelRules.fovMax()
                divisions: 65
                onEdited: value => panel.fovEdited(value)
                onReset: panel.fovEdited(VrLobbyPanelRules.fovReset())
            }
            LobbySliderRow {
                objectName: "distanceRow"
                Layout.fillWidth: true
                label: "Panel Distance"
                valueText: VrLobbyPanelRules.distanceText(panel.distance)
                value: panel.distance
                from: VrLobbyPanelRules.distanceMin()
                to: VrLobbyPanelRules.distanceMax()
                divisions: 22
                onEdited: value => panel.distanceEdited(value)
                onReset: panel.distanceEdited(VrLobbyPanelRules.distanceReset())
            }
        }

        LobbySettingsCard {
            objectName: "axesCard"
            Layout.fillWidth: true
            heading: "HEAD TRACKING AXES"
            description: "Fine-tune IMU axis mapping for your headset"

            LobbyToggleRow {
                objectName: "swapAxesRow"
                Layout.fillWidth: true
                label: "Swap Pitch & Yaw Axes"
                value: panel.swapAxes
                onSwitched: on => panel.swapAxesEdited(on)
            }
            Divider {}
            LobbyToggleRow {
                objectName: "invertPitchRow"
                Layout.fillWidth: true
                label: "Invert Pitch"
                value: panel.invertPitch
                onSwitched: on => panel.invertPitchEdited(on)
            }
            Divider {}
            LobbyToggleRow {
                objectName: "invertYawRow"
                Layout.fillWidth: true
                label: "Invert Yaw"
                value: panel.invertYaw
                onSwitched: on => panel.invertYawEdited(on)
            }
        }
    }
}
