import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The cards of the glasses tuning: the offline hint, a spinner until the renderer reports the
// tuning, then pause, field of view, sensitivity and axis pairing.
Item {
    id: content

    property GlassesSettingsController controller: null
    property bool showHeader: false
    property bool showPause: true
    property bool showFov: true

    readonly property bool connected: controller !== null && controller.connected
    readonly property bool ready: connected && controller.hasGlassState

    implicitWidth: 560
    implicitHeight: !connected ? hint.implicitHeight : !ready ? spinner.implicitHeight
                                                              : cards.implicitHeight

    Label {
        id: hint
        objectName: "offlineHint"
        visible: !content.connected
        width: parent.width
        text: S.current.arGlassesSettingsOfflineHint
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        opacity: 0.8
    }

    BusyIndicator {
        id: spinner
        objectName: "waitingSpinner"
        visible: content.connected && !content.ready
        anchors.horizontalCenter: parent.horizontalCenter
        running: visible
    }

    ColumnLayout {
        id: cards
        objectName: "tuningCards"
        visible: content.ready
        width: parent.width
        spacing: 12

        RowLayout {
            visible: content.showHeader
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: S.current.dashboardGlassesSettings
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.bold: true
            }
            Button {
                text: "\u21BA  " + S.current.actionReset
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: content.controller.resetDefaults()
            }
        }

        SettingsCard {
            visible: content.showPause
            Layout.fillWidth: true
            title: S.current.arPause3dof
            description: S.current.arPause3dofDesc
            control: OnOffSwitch {
                objectName: "pauseSwitch"
                checked: content.ready && content.controller.pause3Dof
                onToggled: content.controller.setPause3Dof(checked)
            }
        }

        SettingsCard {
            visible: content.showFov
            Layout.fillWidth: true
            title: S.current.arFov
            description: S.current.arFovDesc
            control: Label {
                text: content.ready ? Math.round(content.controller.fov) + "°" : ""
                textFormat: Text.PlainText
                font.bold: true
            }
            body: Slider {
                objectName: "fovSlider"
                from: 5
                to: 120
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: content.ready ? content.controller.fov : 25
                ToolTip.visible: pressed
                ToolTip.text: Math.round(value) + "°"
                onMoved: content.controller.setFov(value)
            }
        }

        SettingsCard {
            Layout.fillWidth: true
            title: S.current.arSensitivity
            description: S.current.arSensitivityDesc
            body: ColumnLayout {
                spacing: 2
                AxisSensitivitySlider {
                    Layout.fillWidth: true
                    label: S.current.commonYaw
                    value: content.ready ? content.controller.yawSensitivity : 1
                    enabled: content.connected
                    hasInvert: true
                    inverted: content.ready && content.controller.invertYaw
                    onValueMoved: function(v) { content.controller.setYawSensitivity(v) }
                    onInvertToggled: function(v) { content.controller.setInvertYaw(v) }
                }
                AxisSensitivitySlider {
                    Layout.fillWidth: true
                    label: S.current.commonPitch
                    value: content.ready ? content.controller.pitchSensitivity : 1
                    enabled: content.connected
                    hasInvert: true
                    inverted: content.ready && content.controller.invertPitch
                    onValueMoved: function(v) { content.controller.setPitchSensitivity(v) }
                    onInvertToggled: function(v) { content.controller.setInvertPitch(v) }
                }
                AxisSensitivitySlider {
                    Layout.fillWidth: true
                    label: S.current.commonRoll
                    value: content.ready ? content.controller.rollSensitivity : 1
                    enabled: content.connected
                    hasInvert: true
                    inverted: content.ready && content.controller.invertRoll
                    onValueMoved: function(v) { content.controller.setRollSensitivity(v) }
                    onInvertToggled: function(v) { content.controller.setInvertRoll(v) }
                }
                AxisSensitivitySlider {
                    Layout.fillWidth: true
                    label: S.current.commonAll
                    value: content.ready ? content.controller.glassesSensitivity : 1
                    enabled: content.connected
                    onValueMoved: function(v) { content.controller.setAllSensitivity(v) }
                }
            }
        }

        SettingsCard {
            Layout.fillWidth: true
            title: S.current.arAxisPairing
            body: NodePairingEditor {
                controller: content.controller
                enabled: content.connected
            }
        }
    }
}
