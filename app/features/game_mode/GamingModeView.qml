import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// Game mode for one pair of glasses: the four pose handlers of the renderer's server mode, and
// the VRto3D SteamVR driver with its install, update, removal and auto-launch.
Item {
    id: view
    objectName: "GamingModeView"

    property var device
    property var queryParameters: ({})
    property GamingModeController controller: null

    Component {
        id: ownController
        GamingModeController {}
    }
    Component.onCompleted: {
        if (controller === null)
            controller = ownController.createObject(view, { device: view.device,
                                                            queryParameters: view.queryParameters })
        controller.open()
    }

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
        actions: Component { SettingsButton {} }
        subtitle: Component {
            Label {
                text: S.current.dashboardGameModeControls
                textFormat: Text.PlainText
                color: AppColors.violet100
            }
        }

        ColumnLayout {
            width: parent.width
            spacing: 16

            HandlerCard {
                objectName: "steamVrCard"
                visible: view.controller && view.controller.supportsSteamVR
                Layout.fillWidth: true
                icon: "\u{1F3AE}"
                title: "SteamVR"
                subtitle: view.controller ? view.controller.steamVrSubtitle : ""
                docsUrl: AppLinks.docsPage("/docs/features/steamvr")
                onEdit: view.controller.editSteamVR()
                onStart: view.controller.startSteamVR()

                extra: ColumnLayout {
                    visible: view.controller && view.controller.hasSteam
                    Layout.fillWidth: true
                    spacing: 12
                    Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(1, 1, 1, 0.15) }
                    Button {
                        objectName: "launchSteamVrButton"
                        Layout.fillWidth: true
                        flat: true
                        text: "\u{1F680} " + S.current.gameModeLaunchSteamVrApp
                        onClicked: view.controller.launchSteamVrApp()
                    }
                    // The driver area.
                    Rectangle {
                        objectName: "driverArea"
                        Layout.fillWidth: true
                        implicitHeight: driverColumn.implicitHeight + 20
                        radius: 10
                        color: "transparent"
                        border.color: Qt.rgba(1, 1, 1, 0.25)
                        ColumnLayout {
                            id: driverColumn
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 8
                            RowLayout {
                                Layout.fillWidth: true
                                // Placed by their own widths, which follow the window's font.
                                Row {
                                    spacing: 8
                                    Label { text: "\u{1F527}"; anchors.verticalCenter: parent.verticalCenter }
                                    Label {
                                        objectName: "driverTitle"
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: S.current.gameModeDriverOptions
                                        textFormat: Text.PlainText
                                        font.bold: true
                                    }
                                    Rectangle {
                                        objectName: "driverBadge"
                                        radius: 10
                                        implicitHeight: 24
                                        implicitWidth: badge.implicitWidth + 16
                                        color: view.controller && view.controller.driverFolderExists
                                               ? Qt.rgba(0.43, 0.16, 0.85, 0.5) : "#FFE082"
                                        Label {
                                            id: badge
                                            anchors.centerIn: parent
                                            text: view.controller ? view.controller.driverVersion : ""
                                            textFormat: Text.PlainText
                                            color: view.controller && view.controller.driverFolderExists
                                                   ? "white" : "#E65100"
                                        }
                                    }
                                }
                                Item { Layout.fillWidth: true }
                                Label { text: view.controller && view.controller.expanded ? "\u25B2" : "\u25BC" }
                            }
                            Flow {
                                objectName: "driverChips"
                                visible: view.controller && view.controller.expanded
                                Layout.fillWidth: true
                                spacing: 8
                                Button {
                                    objectName: "autoLaunchChip"
                                    text: view.controller && view.controller.autoLaunch
                                          ? S.current.gameModeDisableAutoLaunch
                                          : S.current.gameModeEnableAutoLaunch
                                    onClicked: view.controller.toggleAutoLaunch()
                                }
                                Button {
                                    text: "\u{1F4C1} " + S.current.gameModeOpenDriversFolder
                                    onClicked: view.controller.openDriversFolder()
                                }
                                Button {
                                    objectName: "uninstallChip"
                                    visible: view.controller && view.controller.driverFolderExists
                                    text: "\u2716 " + S.current.gameModeUninstallDriver
                                    onClicked: view.controller.uninstallDriver()
                                }
                                Button {
                                    objectName: "installOrUpdateChip"
                                    text: view.controller && view.controller.driverFolderExists
                                          ? "\u21BB " + S.current.gameModeCheckDriverUpdate
                                          : "\u2B07 " + S.current.gameModeInstallDriver
                                    onClicked: view.controller.driverFolderExists
                                               ? view.controller.checkUpdate()
                                               : view.controller.installDriver()
                                }
                            }
                        }
                        // The header row flips the area; placed over it only.
                        MouseArea {
                            x: 0; y: 0
                            width: parent.width
                            height: 44
                            onClicked: view.controller.toggleDriverArea()
                        }
                    }
                }
            }

            HandlerCard {
                objectName: "mouseCard"
                Layout.fillWidth: true
                icon: "\u{1F5B1}"
                title: S.current.gameModeMouseHandler
                subtitle: view.controller ? view.controller.sensitivityText : ""
                onEdit: {
                    mouseDialog.config = view.controller.mouseConfig
                    mouseDialog.open()
                }
                onStart: view.controller.startMouseHandler()
            }
            HandlerCard {
                objectName: "openTrackCard"
                Layout.fillWidth: true
                icon: "\u{1F4F6}"
                title: "OpenTrack"
                subtitle: view.controller ? view.controller.openTrackSubtitle : ""
                onEdit: {
                    endpointDialog.kind = "opentrack"
                    endpointDialog.open()
                }
                onStart: view.controller.startOpenTrack()
            }
            HandlerCard {
                objectName: "webXrCard"
                Layout.fillWidth: true
                icon: "\u{1F310}"
                title: S.current.gameModeWebxrServer
                subtitle: view.controller ? view.controller.webXrSubtitle : ""
                docsUrl: AppLinks.docsPage("/docs/features/webxr")
                onEdit: {
                    endpointDialog.kind = "webxr"
                    endpointDialog.open()
                }
                onStart: view.controller.startWebXR()
            }
        }
    }

    Dialog {
        id: endpointDialog
        objectName: "endpointDialog"
        property string kind: "opentrack"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(520, view.width - 40)
        contentItem: Loader {
            active: endpointDialog.visible
            sourceComponent: NetworkProtocolConfigEditor {
                title: endpointDialog.kind === "opentrack" ? S.current.gameModeOpentrackConfigTitle
                                                           : S.current.gameModeWebxrConfigTitle
                config: endpointDialog.kind === "opentrack" ? view.controller.openTrackConfig
                                                            : view.controller.webSocketConfig
                validate: function (host, port) { return view.controller.endpointErrors(host, port) }
                onCancelled: endpointDialog.close()
                onSaved: function (host, port) {
                    endpointDialog.close()
                    if (endpointDialog.kind === "opentrack")
                        view.controller.saveOpenTrack(host, port)
                    else
                        view.controller.saveWebSocket(host, port)
                }
            }
        }
    }

    MouseEventHandlerConfigEditDialog {
        id: mouseDialog
        validate: function (text) { return view.controller.sensitivityError(text) }
        onSaved: function (sensitivity, invert) { view.controller.saveMouse(sensitivity, invert) }
    }

    // The choice of release and its download.
    FileDownloadDialog {
        id: downloadDialog
        objectName: "downloadDialog"
        visible: view.controller !== null && view.controller.downloadChoices.length > 0
        items: view.controller ? view.controller.downloadChoices : []
        downloading: view.controller !== null && view.controller.downloading
        progress: view.controller ? view.controller.downloadProgress : 0
        error: view.controller ? view.controller.downloadError : ""
        onDownload: (index) => view.controller.chooseDownload(index)
        onDismissed: view.controller.cancelDownload()
    }
}
