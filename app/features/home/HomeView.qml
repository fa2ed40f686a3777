import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The home place: the glasses to connect and the devices that need none.
Item {
    id: page
    objectName: "HomeView"

    property HomeController controller: HomeController {}
    property UsbAccessNotice usbAccess: UsbAccessNotice {}

    Component.onCompleted: {
        controller.checkForUpdate()
        onboardingTimer.start()
    }
    // The introduction opens over a drawn home screen.
    Timer {
        id: onboardingTimer
        interval: 0
        onTriggered: page.controller.checkHotkeyOnboarding()
    }

    AppContainer {
        anchors.fill: parent
        scrollable: true
        actions: BarIconButton {
            objectName: "settingsButton"
            glyph: "\u2699"
            iconColor: "white"
            onClicked: page.controller.openSettings()
        }
        bottomAction: RowLayout {
            spacing: 8
            Button {
                objectName: page.controller.shouldUseRemoteDevice ? "useWithRemoteButton"
                                                                  : "tryWithoutGlassesButton"
                flat: true
                text: page.controller.shouldUseRemoteDevice ? S.current.homeUseWithRemote
                                                            : S.current.homeTryWithoutGlasses
                Material.foreground: "white"
                background: Rectangle {
                    radius: 4; color: "transparent"; border.color: AppColors.violet200; border.width: 1
                }
                onClicked: page.controller.shouldUseRemoteDevice ? page.controller.connectRemoteDevice()
                                                                 : page.controller.tryWithoutGlasses()
            }
            Button {
                objectName: "connectOpenXrButton"
                visible: page.controller.shouldUseOpenXrDevice
                flat: true
                text: S.current.homeConnectOpenXr
                Material.foreground: "white"
                background: Rectangle {
                    radius: 4; color: "transparent"; border.color: AppColors.violet200; border.width: 1
                }
                onClicked: page.controller.connectOpenXRDevice()
            }
            FilledButton {
                objectName: "moreButton"
                visible: Capabilities.needsMoreDashboard
                text: "\uD83C\uDFAE " + S.current.actionMore
                onClicked: page.controller.openMore()
            }
        }

        Item {
            width: parent.width
            implicitHeight: body.implicitHeight + 48 + (usbNotice.visible ? usbNotice.height + 16 : 0)
            Loader {
                id: body
                anchors.horizontalCenter: parent.horizontalCenter
                y: 24
                sourceComponent: page.controller.devices.length === 0 ? noGlasses : deviceList
            }
            // Listed glasses this user may not open: the USB rules give access.
            ColumnLayout {
                id: usbNotice
                objectName: "usbAccessNotice"
                visible: page.usbAccess.shown
                anchors.horizontalCenter: parent.horizontalCenter
                y: body.y + body.implicitHeight + 16
                width: Math.min(600, parent.width - 40)
                spacing: 6
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    color: AppColors.violet100
                    font.pixelSize: 13
                    text: S.current.homeGlassesNoAccess
                }
                FilledButton {
                    objectName: "installUsbRulesButton"
                    Layout.fillWidth: true
                    text: S.current.splashUdevButton
                    onClicked: page.usbAccess.installRules()
                }
            }
        }
    }

    Component {
        id: noGlasses
        NoGlassesWidget {
            objectName: "noGlassesWidget"
            onRefreshRequested: page.controller.refresh()
        }
    }
    Component {
        id: deviceList
        ArDeviceWidget {
            objectName: "arDeviceWidget"
            devices: page.controller.devices
            onConnectRequested: (id) => page.controller.connectDeviceById(id)
        }
    }
}
