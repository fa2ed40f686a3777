import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The hub of one connected device: the AR workspace, game mode, the glasses' settings and the
// feature screens; disconnecting returns to a fresh home screen.
Item {
    id: page
    objectName: "Dashboard"

    property var device
    property DashboardController controller: DashboardController { device: page.device }

    // The VR-video display's feature, shown by its file.
    Loader {
        id: vrVideoFlow
        source: "qrc:/OrvelXr/features/vr_video_display/VrVideoDisplayLauncher.qml"
    }

    AppContainer {
        anchors.fill: parent
        fullBleed: true
        leading: BarIconButton {
            objectName: "disconnectButton"
            glyph: "\u23CF"
            iconColor: "white"
            tooltipText: S.current.dashboardDisconnectDevice
            onClicked: page.controller.disconnect()
        }
        title: RowLayout {
            spacing: 10
            GlassesIcon { size: 30; color: "white" }
            Label {
                objectName: "deviceTitle"
                Layout.maximumWidth: 520
                text: page.controller.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
                font.bold: true
                elide: Text.ElideRight
            }
            // While a link waits for glasses the virtual device is not the connected one.
            StatusBadge {
                objectName: "connectionBadge"
                tone: page.controller.awaitingGlasses ? "waiting" : "success"
                text: page.controller.awaitingGlasses ? S.current.gameModeWaitingGlasses : "Connected"
            }
            Item { Layout.fillWidth: true }
        }
        subtitle: Item {}

        Flickable {
            objectName: "dashboardBody"
            width: parent.width
            height: parent.height
            contentHeight: content.implicitHeight + 24
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: content
                width: parent.width
                spacing: 14

                DashboardCard {
                    objectName: "heroCard"
                    Layout.fillWidth: true
                    highlighted: true
                    glyph: "\u2726"
                    title: S.current.dashboardQuickStartTitle
                    subtitle: S.current.dashboardQuickStartSubtitle
                    onClicked: page.controller.openQuickStart()
                    Label {
                        anchors.right: parent.right
                        anchors.rightMargin: 44
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Launch"
                        color: "white"
                        font.bold: true
                    }
                }

                RowLayout {
                    Layout.topMargin: 6
                    spacing: 8
                    Label { text: "\u25C6"; color: AppColors.violet200; font.pixelSize: 12 }
                    Label {
                        text: "CORE EXPERIENCES"
                        color: AppColors.violet100
                        font.pixelSize: 13
                        font.bold: true
                        font.letterSpacing: 1.2
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    DashboardCard {
                        objectName: "advancedSetupCard"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        // Alone in its row it is laid out as the cards below it.
                        stacked: page.controller.gameMode
                        glyph: "\u2699"
                        title: S.current.dashboardAdvancedSetupTitle
                        subtitle: page.controller.gameMode
                                  ? "Advanced display config & precision controls"
                                  : S.current.dashboardCustomSetupSubtitle
                        onClicked: page.controller.openAdvancedSetup()
                    }
                    DashboardCard {
                        objectName: "gameModeCard"
                        visible: page.controller.gameMode
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        stacked: true
                        glyph: "\uD83C\uDFAE"
                        title: S.current.dashboardGameModeTitle
                        subtitle: "VR gaming, OpenTrack, mouse emulation & more"
                        onClicked: page.controller.openGameMode()
                    }
                }

                DashboardCard {
                    objectName: "glassesSettingsTile"
                    visible: page.controller.glassesSettings
                    Layout.fillWidth: true
                    glyph: "\u2600"
                    title: S.current.dashboardGlassesSettings
                    subtitle: "Brightness, Volume, Electrochromic Dimming, SBS & more controls"
                    onClicked: page.controller.openGlassesSettings()
                }

                Item { Layout.preferredHeight: 6 }

                DashboardCard {
                    objectName: "vrVideoCard"
                    visible: page.controller.vrVideo
                    Layout.fillWidth: true
                    glyph: "\uD83C\uDFAC"
                    title: S.current.dashboardVrVideosTitle
                    subtitle: "Browse & play VR videos in RiRidid"
                    onClicked: vrVideoFlow.item.open(page.controller.device)
                }
                DashboardCard {
                    objectName: "webxrCard"
                    visible: page.controller.webXR
                    Layout.fillWidth: true
                    glyph: "\uD83C\uDF10"
                    title: S.current.dashboardWebxrTitle
                    subtitle: "Browse 3D websites, WebXR games & 360° VR videos in XR"
                    onClicked: page.controller.openWebXR()
                }
                DashboardCard {
                    objectName: "environmentCard"
                    Layout.fillWidth: true
                    glyph: "\uD83C\uDFDE"
                    title: S.current.dashboardEnvironmentTitle
                    subtitle: "Photorealistic 360° HDR skyboxes & spatial focus rooms via Poly Haven"
                    onClicked: page.controller.openEnvironment()
                }
            }
        }
    }
}
