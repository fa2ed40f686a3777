import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import OrvelXr

// The USB page: the devices the system reports, each as an expandable card; the list or one
// device is saved as a JSON report where the user chooses (the downloads folder first).
SettingsPage {
    id: page
    objectName: "DetectUsbView"
    pageTitle: S.current.settingsUsbDevicesTitle
    scrolling: controller.devices.length > 0 && !controller.isLoading

    DetectUsbController {
        id: controller
        onShareReady: saveDialog.open()
    }

    FileDialog {
        id: saveDialog
        objectName: "saveDialog"
        fileMode: FileDialog.SaveFile
        acceptLabel: S.current.actionSave  // else the style's dialog offers to open
        nameFilters: ["JSON (*.json)"]
        currentFolder: {
            const target = controller.shareTarget.toString()
            return target.substring(0, target.lastIndexOf("/"))
        }
        selectedFile: controller.shareTarget
        onAccepted: controller.saveShared(selectedFile)
    }

    actions: Component {
        Row {
            spacing: 2
            ToolButton {
                objectName: "shareButton"
                text: "\u21EA"
                font.pixelSize: 18
                onClicked: controller.shareJson(-1)
            }
            ToolButton {
                objectName: "refreshButton"
                text: "\u21BB"
                font.pixelSize: 18
                enabled: !controller.isLoading
                onClicked: controller.loadUsbDevices()
            }
        }
    }

    Item {
        visible: controller.isLoading || controller.devices.length === 0
        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(200, page.height - 120)
        BusyIndicator {
            objectName: "usbLoading"
            anchors.centerIn: parent
            running: controller.isLoading
            visible: running
        }
        Label {
            objectName: "noUsbDevices"
            anchors.centerIn: parent
            visible: !controller.isLoading && controller.devices.length === 0
            text: S.current.settingsNoUsbDevices
            textFormat: Text.PlainText
            font.pixelSize: 18
        }
    }

    Repeater {
        objectName: "usbCards"
        model: controller.isLoading ? [] : controller.devices
        delegate: UsbDeviceCard {
            required property var modelData
            required property int index
            device: modelData
            onShareRequested: controller.shareJson(index)
        }
    }
}
