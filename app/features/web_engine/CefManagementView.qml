import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import OrvelXr

// "Web Applications": the stored web-apps switch, the state of the renderer's browser-engine
// runtime, and its download, local install, check, folder and removal.
SettingsPage {
    id: page
    objectName: "CefManagementView"
    pageTitle: S.current.settingsWebApplications

    CefManagementController { id: controller }

    FileDialog {
        id: zipPicker
        nameFilters: [S.current.fileFilterZipArchives]
        onAccepted: controller.installLocalZip(selectedFile.toString().replace(/^file:\/\//, ""))
    }

    ColumnLayout {
        visible: !controller.supported
        Layout.fillWidth: true
        Layout.topMargin: 60
        spacing: 8
        Label {
            text: "Web Engine Not Supported"
            font.pixelSize: 20
            font.weight: Font.DemiBold
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "Web applications in AR Space are not currently available for this platform or architecture ("
                  + controller.architectureName + ")."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        visible: controller.supported
        Layout.fillWidth: true
        spacing: 12

        SwitchTile {
            objectName: "webAppsSwitch"
            title: "Enable WebApps in AR Space"
            subtitle: controller.webAppsLine
            on: controller.webAppsEnabled
            onSwitched: value => controller.webAppsEnabled = value
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: info.implicitHeight + 24
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.06)
            ColumnLayout {
                id: info
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 4
                Label { text: "Spatial Web Applications"; font.weight: Font.DemiBold }
                Label {
                    text: "Orvel Web Engine powers running interactive 2D and 3D web applications and floating browser panels inside AR Space."
                    wrapMode: Text.Wrap
                    opacity: 0.8
                    Layout.fillWidth: true
                }
            }
        }

        Rectangle {
            objectName: "statusCard"
            Layout.fillWidth: true
            implicitHeight: status.implicitHeight + 24
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.06)
            ColumnLayout {
                id: status
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 6
                RowLayout {
                    Label { text: "Engine Status"; font.weight: Font.DemiBold; Layout.fillWidth: true }
                    Rectangle {
                        radius: 10
                        color: controller.badgeColor
                        implicitWidth: badgeText.implicitWidth + 16
                        implicitHeight: badgeText.implicitHeight + 6
                        Label {
                            id: badgeText
                            objectName: "badge"
                            anchors.centerIn: parent
                            text: controller.badge
                            color: "black"
                        }
                    }
                }
                InfoRow { label: "Feature Status"; value: controller.featureStatus }
                InfoRow { label: "Installed Version"; value: controller.installedVersionText }
                InfoRow { label: "Required Version"; value: controller.requiredVersionText }
                InfoRow { label: "Target Architecture"; value: controller.architectureName }
                InfoRow {
                    visible: controller.installed
                    label: "Disk Space Used"
                    value: controller.diskSpaceText
                }
                InfoRow {
                    visible: controller.installed
                    label: "Location"
                    value: controller.location
                    isPath: true
                }
            }
        }

        FilledButton {
            objectName: "mainButton"
            visible: controller.canDownload
            text: controller.mainButtonLabel
            Layout.fillWidth: true
            onClicked: controller.openDownloadDialog()
        }
        Button {
            text: "Install from Local ZIP..."
            flat: true
            Layout.fillWidth: true
            onClicked: zipPicker.open()
        }
        Button {
            text: "Verify Installation"
            flat: true
            Layout.fillWidth: true
            onClicked: controller.verify()
        }
        Button {
            visible: controller.canOpenFolder
            text: "Open Folder"
            flat: true
            Layout.fillWidth: true
            onClicked: controller.openFolder()
        }
        Button {
            visible: controller.installed
            text: "Delete Orvel Web Engine && Free Disk Space"
            flat: true
            Material.foreground: "#ef5350"
            Layout.fillWidth: true
            onClicked: controller.requestDelete()
        }
    }

    // One label and value; a path in a monospaced font on up to four lines.
    component InfoRow: RowLayout {
        property string label: ""
        property string value: ""
        property bool isPath: false
        Layout.fillWidth: true
        spacing: 12
        Label { text: parent.label; opacity: 0.7; Layout.preferredWidth: 160; Layout.alignment: Qt.AlignTop }
        Label {
            text: parent.value
            textFormat: Text.PlainText
            font.family: parent.isPath ? "monospace" : font.family
            wrapMode: Text.WrapAnywhere
            maximumLineCount: parent.isPath ? 4 : 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}
