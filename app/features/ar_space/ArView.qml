import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The screen of one connected glasses device: the monitor the glasses show, then the basic or
// advanced display setup; leaving it stops the AR space.
Item {
    id: page
    objectName: "ArView"

    property var device
    property bool advancedSetup: false

    ArViewController {
        id: view
        device: page.device
    }

    AppContainer {
        anchors.fill: parent
        scrollable: true
        fullBleed: true
        title: Component {
            Label {
                objectName: "arViewTitle"
                text: view.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 26
                font.bold: true
                elide: Text.ElideRight
            }
        }
        actions: Component {
            BarIconButton {
                glyph: "\u2699"
                iconColor: "white"
                tooltipText: S.current.settingsTitle
                onClicked: view.openPage("features/settings/SettingsView.qml")
            }
        }
        bottomAction: Component {
            DisconnectButton {
                device: page.device
            }
        }

        ColumnLayout {
            width: parent.width
            spacing: 16

            // The launch target: tapping it brings back the display selection.
            RectangleCard {
                objectName: "launchTargetCard"
                Layout.fillWidth: true
                visible: view.showLaunchTarget
                cardColor: Qt.rgba(1, 1, 1, 0.06)
                Label {
                    text: view.launchTargetTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.bold: true
                }
                Label {
                    text: S.current.arTapToChangeLaunchTarget
                    textFormat: Text.PlainText
                    opacity: 0.75
                }
                TapHandler { onTapped: view.setSelectedDisplay(-1) }
            }

            RectangleCard {
                objectName: "calibrationCard"
                Layout.fillWidth: true
                visible: view.isCalibrating
                RowLayout {
                    spacing: 12
                    BusyIndicator { running: view.isCalibrating; implicitWidth: 28; implicitHeight: 28 }
                    ColumnLayout {
                        Label { text: S.current.arCalibrating; textFormat: Text.PlainText; font.bold: true }
                        Label { text: S.current.arCalibrateFlatSurface; textFormat: Text.PlainText }
                    }
                }
            }

            // The setups are screens of the display setup feature, shown here by their files.
            Loader {
                id: setupCard
                objectName: "setupCard"
                Layout.fillWidth: true
                active: view.showSetup
                visible: active
                source: page.advancedSetup
                        ? "qrc:/OrvelXr/features/display_setup/DisplayAdvancedSetup.qml"
                        : "qrc:/OrvelXr/features/display_setup/DisplayBasicSetup.qml"
            }
            Binding {
                target: setupCard.item
                property: "device"
                value: page.device
                when: setupCard.item !== null
            }

            DisplaySelectionCard {
                objectName: "displaySelection"
                Layout.fillWidth: true
                visible: !view.showSetup
                onSelected: function (monitorId) { view.setSelectedDisplay(monitorId) }
            }
        }
    }
}
