import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The glasses' own hardware settings through the renderer's on-screen-display mode: the connect
// card until glasses are reported, then one card per setting the glasses offer.
Item {
    id: view
    objectName: "GlassesOsdView"

    /// The ArDevice shown on the dashboard.
    property var device
    /// The screen's state; a page opened without one makes its own over the renderer service.
    property GlassesOsdController controller: null

    Component {
        id: ownController
        GlassesOsdController {}
    }
    Component.onCompleted: {
        if (controller === null)
            controller = ownController.createObject(view, { device: view.device })
    }

    readonly property bool linkUp: controller !== null && controller.connected

    AppContainer {
        anchors.fill: parent
        scrollable: true
        title: Component {
            RowLayout {
                Label {
                    Layout.fillWidth: true
                    text: S.current.dashboardGlassesSettings
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 26
                    font.bold: true
                    elide: Text.ElideRight
                }
                BarIconButton {
                    visible: view.linkUp
                    glyph: "\u2715"
                    iconColor: "white"
                    tooltipText: S.current.glassesOsdDisconnectTooltip
                    onClicked: view.controller.disconnectServer()
                }
                BarIconButton {
                    visible: view.linkUp
                    glyph: "\u21BB"
                    iconColor: "white"
                    tooltipText: S.current.arSyncDisplays
                    onClicked: view.controller.refreshSettings()
                }
            }
        }

        Item {
            width: parent.width
            implicitHeight: (view.linkUp ? settings.implicitHeight : connectCard.implicitHeight) + 20

            // The settings of the connected glasses.
            ColumnLayout {
                id: settings
                objectName: "osdSettings"
                visible: view.linkUp
                width: parent.width
                spacing: 12

                RowLayout {
                    visible: view.controller !== null && !view.controller.settingsReceived
                    Layout.alignment: Qt.AlignHCenter
                    BusyIndicator { running: parent.visible }
                    Label {
                        text: view.controller && view.controller.connecting
                              ? S.current.glassesOsdConnecting : S.current.glassesOsdWaitingGlasses
                        textFormat: Text.PlainText
                    }
                }
                Label {
                    visible: view.controller !== null && view.controller.settingsReceived
                             && view.controller.controls.length === 0
                    text: S.current.glassesOsdNoSettings
                    textFormat: Text.PlainText
                    color: "#BDBDBD"
                }
                Repeater {
                    model: view.controller ? view.controller.controls : []
                    delegate: OsdSettingCard {
                        required property var modelData
                        Layout.fillWidth: true
                        setting: modelData
                        onLevelChanged: function(level) {
                            view.controller.applyLevel(modelData.kind, level)
                        }
                        onChoiceChanged: function(index) {
                            view.controller.applyChoice(modelData.kind, index)
                        }
                    }
                }
            }

            // The instruction card with the connect button.
            RectangleCardWhite {
                id: connectCard
                objectName: "osdConnectCard"
                visible: !view.linkUp
                width: parent.width
                implicitHeight: connectColumn.implicitHeight + 40
                readonly property bool starting: view.controller !== null && view.controller.connecting

                ColumnLayout {
                    id: connectColumn
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 10

                    RowLayout {
                        spacing: 14
                        Rectangle {
                            width: 52; height: 52; radius: 12
                            color: Qt.rgba(1, 1, 1, 0.12)
                            Label {
                                anchors.centerIn: parent
                                text: "\u{1F453}"
                                textFormat: Text.PlainText
                                font.pixelSize: 26
                            }
                        }
                        ColumnLayout {
                            spacing: 2
                            Label {
                                text: view.controller && view.controller.deviceName.length > 0
                                      ? view.controller.deviceName : S.current.glassesOsdInstructionTitle
                                textFormat: Text.PlainText
                                font.pixelSize: 20
                                font.bold: true
                            }
                            Label {
                                text: S.current.glassesOsdInstructionTitle
                                textFormat: Text.PlainText
                                opacity: 0.75
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: S.current.glassesOsdInstructionDesc
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: [S.current.glassesOsdBrightness, S.current.glassesOsdElectrochromic,
                                    S.current.glassesOsdDisplayMode, "3D / SBS Mode",
                                    "Display Distance", "...more"]
                            delegate: Rectangle {
                                required property string modelData
                                width: chipLabel.implicitWidth + 20
                                height: 28
                                radius: 14
                                color: Qt.rgba(1, 1, 1, 0.1)
                                border.color: Qt.rgba(1, 1, 1, 0.25)
                                Label {
                                    id: chipLabel
                                    anchors.centerIn: parent
                                    text: modelData
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                    RowLayout {
                        visible: view.controller !== null && view.controller.statusMessage.length > 0
                        spacing: 6
                        Label { text: "\u26A0"; color: "#FF8A80"; textFormat: Text.PlainText }
                        Label {
                            objectName: "osdStatus"
                            Layout.fillWidth: true
                            text: view.controller ? view.controller.statusMessage : ""
                            textFormat: Text.PlainText
                            color: "#FF8A80"
                            wrapMode: Text.Wrap
                        }
                    }
                    PrimaryButton {
                        objectName: "osdConnectButton"
                        Layout.fillWidth: true
                        enabled: !connectCard.starting
                        text: connectCard.starting ? S.current.glassesOsdConnecting
                                                   : S.current.glassesOsdConnect
                        onClicked: view.controller.startConnection()
                        BusyIndicator {
                            visible: connectCard.starting
                            running: visible
                            width: 28; height: 28
                            anchors.verticalCenter: parent.verticalCenter
                            x: 12
                        }
                    }
                }
            }
        }
    }
}
