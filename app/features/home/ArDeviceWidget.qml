import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The glasses to choose from: one button per device, in the list's order.
ColumnLayout {
    id: widget
    /// [{id, name}]
    property var devices: []
    signal connectRequested(string id)
    spacing: 16

    GlassesIcon { Layout.alignment: Qt.AlignHCenter; size: 120; color: AppColors.violet100 }
    Label {
        Layout.alignment: Qt.AlignHCenter
        text: S.current.homeSelectDevice
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 18
    }
    Item {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 420
        Layout.preferredHeight: 280
        clip: true
        Column {
            width: parent.width
            spacing: 10
            Repeater {
                model: widget.devices
                delegate: FilledButton {
                    required property var modelData
                    objectName: "device_" + modelData.id
                    width: parent.width
                    contentItem: RowLayout {
                        spacing: 12
                        GlassesIcon { size: 28; color: "white" }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.name
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 16
                            elide: Text.ElideRight
                        }
                    }
                    onClicked: widget.connectRequested(modelData.id)
                }
            }
        }
    }
}
