import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The basic setup: pick a layout to start the AR space with fresh virtual displays; while it
// runs, bend and space the layout and tune the glasses.
ColumnLayout {
    id: setup
    objectName: "DisplayBasicSetup"

    property var device
    readonly property alias controller: basic
    readonly property url arSpaceCard: "qrc:/OrvelXr/features/ar_space/RiRididButtons.qml"

    spacing: 14

    BasicSetupController {
        id: basic
        device: setup.device
    }

    // ---- the layout chooser ----
    RowLayout {
        Layout.fillWidth: true
        visible: !basic.connected
        Label {
            Layout.fillWidth: true
            text: S.current.arSelectLayout
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
        }
        Label { text: S.current.arBasicModeOnly; textFormat: Text.PlainText }
        OnOffSwitch {
            objectName: "basicModeOnlySwitch"
            checked: basic.basicModeOnly
            onToggled: basic.basicModeOnly = checked
            ToolTip.visible: hovered
            ToolTip.text: S.current.arBasicModeOnlyTooltip
        }
    }
    // The AR space's control card, shown by its file.
    Loader {
        Layout.fillWidth: true
        visible: !basic.connected
        Component.onCompleted: setSource(setup.arSpaceCard, { types: ["removeAll"],
                                                               hideGlassesSettings: true })
    }
    RectangleCard {
        Layout.fillWidth: true
        visible: !basic.connected && basic.native3DofSupported
        RowLayout {
            ColumnLayout {
                Layout.fillWidth: true
                Label { text: S.current.arNative3dof; textFormat: Text.PlainText; font.bold: true }
                Label { text: S.current.arNative3dofDesc; textFormat: Text.PlainText; opacity: 0.75 }
            }
            OnOffSwitch {
                checked: basic.useNative3Dof
                onToggled: basic.useNative3Dof = checked
            }
        }
    }
    DisplayResolutionPicker {
        visible: !basic.connected
        Layout.fillWidth: true
        Layout.maximumWidth: 520
        title: S.current.arVirtualDisplaysResolution
        onChosen: function (index) { basic.setResolution(index) }
    }
    GridLayout {
        id: grid
        objectName: "layoutGrid"
        Layout.fillWidth: true
        visible: !basic.connected
        columns: PreviewGeometry.gridColumns(width)
        columnSpacing: 16
        rowSpacing: 16
        Repeater {
            model: basic.layouts
            Rectangle {
                objectName: "layoutTile"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(180, (grid.width - 32) / grid.columns / 0.95)
                radius: 12
                color: tap.pressed ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.05)
                border.color: Qt.rgba(1, 1, 1, 0.2)
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        DisplayPreview {
                            id: drawing
                            anchors.centerIn: parent
                            rows: modelData.rows
                            columns: modelData.columns
                            ultrawide: modelData.ultrawide
                            width: implicitWidth
                            height: implicitHeight
                            scale: Math.min(1, parent.width / implicitWidth, parent.height / implicitHeight)
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: modelData.label
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                    }
                }
                TapHandler { id: tap; onTapped: basic.launchLayout(index) }
            }
        }
    }

    // ---- the connected view ----
    Loader {
        Layout.fillWidth: true
        visible: basic.connected
        Component.onCompleted: setSource(setup.arSpaceCard, { types: [], hideGlassesSettings: true })
    }
    component BasicModeSlider: RowLayout {
        property string label
        property real value
        property real maximum: 1
        signal moved(real value)
        Layout.fillWidth: true
        Label {
            Layout.preferredWidth: Math.min(200, setup.Window.width * 0.1)
            text: parent.label
            textFormat: Text.PlainText
        }
        Slider {
            Layout.fillWidth: true
            from: 0
            to: parent.maximum
            value: parent.value
            onMoved: parent.moved(value)
        }
        Label {
            Layout.preferredWidth: 36
            horizontalAlignment: Text.AlignRight
            text: parent.value.toFixed(2)
        }
    }
    BasicModeSlider {
        objectName: "curvatureSlider"
        visible: basic.connected
        label: S.current.arCurvature
        value: basic.curvature
        onMoved: function (value) { basic.setCurvature(value) }
    }
    BasicModeSlider {
        objectName: "gapSlider"
        visible: basic.connected && !basic.singleMonitor
        label: S.current.arGap
        maximum: 0.5
        value: basic.gap
        onMoved: function (value) { basic.setGap(value) }
    }
    // The embedded tuning panel hands over its state after its first frame; Reset needs it.
    property var glassesPanelState: null
    Loader {
        id: glassesPanel
        Layout.fillWidth: true
        active: basic.connected && PageFiles.exists("features/glasses/GlassesSettingsView.qml")
        visible: active && status === Loader.Ready
        Component.onCompleted: setSource("qrc:/OrvelXr/features/glasses/GlassesSettingsView.qml",
                                         {"embedded": true, "header": false})
        onActiveChanged: if (!active) setup.glassesPanelState = null
        Connections {
            target: glassesPanel.item
            ignoreUnknownSignals: true
            function onStateReady(state) { setup.glassesPanelState = state }
        }
    }
    Rectangle { Layout.fillWidth: true; height: 1; visible: basic.connected; color: Qt.rgba(1, 1, 1, 0.2) }
    RowLayout {
        visible: basic.connected
        Button {
            objectName: "basicDisconnectButton"
            text: S.current.actionDisconnect
            onClicked: basic.disconnectRiRidid()
        }
        Button {
            objectName: "basicResetButton"
            visible: setup.glassesPanelState !== null
            text: S.current.actionReset
            onClicked: setup.glassesPanelState.resetDefaults()
        }
    }
}
