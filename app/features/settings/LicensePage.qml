import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The licence page: the application's name, version, icon and legal notice, then the notices of
// the open-source packages the app ships. Light, with black text.
SettingsPage {
    id: page
    objectName: "LicensePage"
    pageTitle: S.current.settingsViewLicense
    Material.theme: Material.Light
    Material.accent: AppColors.seed
    Material.primary: AppColors.seed
    Material.foreground: "black"
    background: Rectangle { color: "white" }

    LicenseList { id: licenses }

    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 6
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "OrvelXR"
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 24
            font.bold: true
        }
        Label {
            objectName: "licenseVersion"
            Layout.alignment: Qt.AlignHCenter
            text: "v" + AppService.appVersion
            textFormat: Text.PlainText
            color: "black"
        }
        Image {
            Layout.alignment: Qt.AlignHCenter
            source: "qrc:/OrvelXr/assets/icon.png"
            sourceSize.height: 50
            Layout.preferredHeight: 50
            fillMode: Image.PreserveAspectFit
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: AppLinks.legalNotice
            textFormat: Text.PlainText
            color: "black"
        }
    }

    Repeater {
        model: licenses.entries
        delegate: ColumnLayout {
            required property var modelData
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 4
            Label {
                text: modelData.packages
                textFormat: Text.PlainText
                color: "black"
                font.pixelSize: 17
                font.bold: true
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                text: modelData.text
                textFormat: Text.PlainText
                color: "#333333"
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
