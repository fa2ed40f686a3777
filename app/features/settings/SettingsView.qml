import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The settings page: the account, common settings, links about the app and the renderer's
// advanced settings. Switches store at once; the renderer reads them at its next start.
SettingsPage {
    id: page
    objectName: "SettingsView"
    pageTitle: S.current.settingsTitle

    // A sub-screen that closed may have changed what the tiles show.
    StackView.onActivated: controller.refresh()

    SettingsController {
        id: controller
        onCloseRequested: page.close()
    }

    // The sign-in feature's sheet, made from its file; it shows itself over the window.
    Loader {
        id: authSheet
        visible: false
        source: "qrc:/OrvelXr/features/sign_in/AuthSheet.qml"
    }
    Connections {
        target: authSheet.item
        function onFinished() { controller.refresh() }
    }

    SettingsSection {
        objectName: "accountSection"
        visible: controller.signInAvailable || controller.signedIn
        heading: "Account"

        NavigationTile {
            objectName: "signInTile"
            visible: !controller.signedIn
            glyph: "\u263A"
            title: "Sign In / Register"
            onClicked: authSheet.item.openSheet()
        }
        ItemDelegate {
            objectName: "profileTile"
            visible: controller.signedIn
            Layout.fillWidth: true
            implicitHeight: 64
            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    radius: 20
                    color: AppColors.violet500
                    Label {
                        objectName: "avatarLetter"
                        anchors.centerIn: parent
                        text: controller.avatarLetter
                        textFormat: Text.PlainText
                        font.pixelSize: 18
                        font.bold: true
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Label {
                        objectName: "profileTitle"
                        text: controller.profileTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        elide: Label.ElideRight
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "profileSubtitle"
                        visible: controller.profileSubtitle !== ""
                        text: controller.profileSubtitle
                        textFormat: Text.PlainText
                        color: AppColors.violet200
                        elide: Label.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }
        }
        NavigationTile {
            objectName: "signOutTile"
            visible: controller.signedIn
            glyph: "\u21E5"
            title: "Sign Out"
            titleColor: AppColors.error
            chevron: false
            onClicked: controller.confirmSignOut()
        }
    }

    SettingsSection {
        heading: S.current.settingsCommon

        NavigationTile {
            objectName: "languageTile"
            glyph: "\u{1F310}"
            title: S.current.settingsLanguage
            value: controller.languageLabel
            onClicked: controller.openLanguage()
        }
        NavigationTile {
            objectName: "hotkeysTile"
            glyph: "\u2328"
            title: S.current.settingsManageHotkeys
            onClicked: controller.openHotkeys()
        }
        NavigationTile {
            objectName: "glassesSettingsTile"
            visible: controller.rendererConnected
            glyph: "\u{1F453}"
            title: S.current.dashboardGlassesSettings
            onClicked: controller.openGlassesSettings()
        }
        NavigationTile {
            objectName: "logsTile"
            glyph: "\u{1F4C4}"
            title: S.current.settingsLogs
            onClicked: controller.openLogs()
        }
    }

    SettingsSection {
        heading: S.current.settingsAppInfo

        NavigationTile {
            glyph: "\u{1F4D6}"
            title: S.current.settingsAppInstructions
            onClicked: controller.openInstructions()
        }
        NavigationTile {
            glyph: "\u2605"
            title: S.current.settingsFeatures
            onClicked: controller.openFeatures()
        }
        NavigationTile {
            glyph: "\u2709"
            title: S.current.settingsContactUs
            onClicked: controller.openContact()
        }
        NavigationTile {
            glyph: "\u2665"
            title: S.current.settingsSupportUs
            onClicked: controller.openSupport()
        }
        NavigationTile {
            objectName: "checkUpdateTile"
            glyph: "\u21BB"
            title: S.current.settingsCheckUpdate
            onClicked: controller.checkForUpdates()
        }
        NavigationTile {
            objectName: "licenseTile"
            glyph: "\u00A7"
            title: S.current.settingsViewLicense
            onClicked: controller.openLicense()
        }
    }

    SettingsSection {
        heading: S.current.settingsAdvanced

        NavigationTile {
            objectName: "gpuTile"
            glyph: "\u2699"
            title: S.current.settingsGpuBackend
            onClicked: controller.openGpuSettings()
        }
        NavigationTile {
            objectName: "webAppsTile"
            visible: controller.webAppsSupported
            glyph: "\u{1F5D4}"
            title: S.current.settingsWebApplications
            value: controller.webAppsStatusText
            valueBold: controller.webAppsStatusStyle === "accent"
            valueColor: controller.webAppsStatusStyle === "grey" ? "#9E9E9E"
                      : controller.webAppsStatusStyle === "accent" ? "#42A5F5"
                      : AppColors.violet200
            onClicked: controller.openWebApps()
        }
        NavigationTile {
            objectName: "usbTile"
            glyph: "\u21C4"
            title: S.current.settingsDetectUsb
            onClicked: controller.openUsbDevices()
        }
        SwitchTile {
            objectName: "use6dofTile"
            glyph: "\u2725"
            title: S.current.settingsUse6dof
            on: controller.use6dof
            onSwitched: value => controller.use6dof = value
        }
        SwitchTile {
            objectName: "passthroughTile"
            glyph: "\u{1F4F7}"
            title: S.current.settingsUsePassthrough
            on: controller.usePassthroughMode
            onSwitched: value => controller.usePassthroughMode = value
        }
        NavigationTile {
            objectName: "handGesturesTile"
            glyph: "\u270B"
            title: S.current.settingsHandGestures
            onClicked: controller.openHandGestures()
        }
        SwitchTile {
            objectName: "remoteDeviceTile"
            glyph: "\u{1F4E1}"
            title: S.current.settingsUseRemoteDevice
            on: controller.useRemoteDevice
            onSwitched: value => controller.useRemoteDevice = value
        }
        SwitchTile {
            objectName: "openXrTile"
            visible: controller.supportsOpenXRDevice
            glyph: "\u25CE"
            title: S.current.settingsUseOpenXr
            on: controller.useOpenXrDevice
            onSwitched: value => controller.useOpenXrDevice = value
        }
        NavigationTile {
            objectName: "resetTile"
            glyph: "\u27F2"
            title: S.current.settingsResetRiRidid
            chevron: false
            onClicked: controller.confirmReset()
        }
    }
}
