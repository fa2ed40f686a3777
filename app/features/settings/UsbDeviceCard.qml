import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// One USB device: its name and ids; opened, its detail rows and interfaces. Every device string
// is outside text and shown as plain text.
Rectangle {
    id: card

    /// A map as the controller makes it.
    property var device: ({})
    property bool expanded: false

    signal shareRequested()

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 16
    radius: 10
    color: "#2A2540"

    component DetailRow: RowLayout {
        property string label: ""
        property string value: ""
        Layout.fillWidth: true
        spacing: 8
        Label {
            text: parent.label
            textFormat: Text.PlainText
            color: AppColors.violet200
            Layout.preferredWidth: 120
        }
        TextEdit {
            text: parent.value
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            color: AppColors.violet50
            font.pixelSize: 15
            wrapMode: TextEdit.Wrap
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        id: column
        x: 12
        y: 8
        width: card.width - 24
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    objectName: "usbTitle"
                    text: card.device.title
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    elide: Label.ElideRight
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "usbSubtitle"
                    text: card.device.subtitle
                    textFormat: Text.PlainText
                    color: AppColors.violet200
                    elide: Label.ElideRight
                    Layout.fillWidth: true
                }
            }
            ToolButton {
                objectName: "expandButton"
                text: card.expanded ? "\u25B2" : "\u25BC"
                onClicked: card.expanded = !card.expanded
            }
            ToolButton {
                objectName: "cardShareButton"
                text: "\u21EA"
                font.pixelSize: 18
                onClicked: card.shareRequested()
            }
        }

        ColumnLayout {
            objectName: "usbDetails"
            visible: card.expanded
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 2
            DetailRow { label: S.current.settingsUsbVendorId; value: card.device.vendorId }
            DetailRow { label: S.current.settingsUsbProductId; value: card.device.productId }
            DetailRow { label: S.current.settingsUsbProduct; value: card.device.title }
            DetailRow { label: S.current.settingsUsbManufacturer; value: card.device.manufacturer }
            DetailRow { label: S.current.settingsUsbSerial; value: card.device.serial }

            ColumnLayout {
                objectName: "usbInterfaces"
                visible: card.device.interfaces !== undefined && card.device.interfaces.length > 0
                Layout.fillWidth: true
                spacing: 2
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                    implicitHeight: 1
                    color: AppColors.violet30050
                }
                Label {
                    text: S.current.settingsUsbInterfaces
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                }
                Repeater {
                    model: card.device.interfaces
                    delegate: DetailRow {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                    }
                }
            }
        }
    }
}
