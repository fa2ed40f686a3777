import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The VR-video display choice over the dashboard; closing it any way but "Proceed" gives no
// result.
Popup {
    id: popup
    objectName: "vrVideoDisplayPopup"

    property VrVideoDisplayDialog dialog: null

    function show(choice) {
        dialog = choice
        open()
    }

    anchors.centerIn: Overlay.overlay
    width: 420
    modal: true
    dim: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (dialog && dialog.open) dialog.cancel()

    background: Rectangle {
        radius: 18
        color: "#1E1533"
        border.color: AppColors.violet30050
    }

    contentItem: ColumnLayout {
        spacing: 14

        RowLayout {
            spacing: 10
            Label { text: "\uD83C\uDFAC"; font.pixelSize: 20; color: "white" }
            Label {
                Layout.fillWidth: true
                text: "Open VR Video"
                color: "white"
                font.pixelSize: 18
                font.bold: true
            }
            BarIconButton {
                objectName: "vrVideoClose"
                glyph: "\u2715"
                iconColor: "white"
                onClicked: popup.close()
            }
        }
        Label {
            Layout.fillWidth: true
            text: popup.dialog ? popup.dialog.description : ""
            color: AppColors.violet100
            wrapMode: Text.WordWrap
        }
        Label { text: "Mode"; color: "white"; font.bold: true }
        RowLayout {
            spacing: 12
            ModeOptionTile {
                objectName: "mode2d"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                glyph: "\u25A2"
                title: "2D Panel"
                subtitle: "Normal window"
                selected: popup.dialog !== null && !popup.dialog.is3d
                onTapped: popup.dialog.is3d = false
            }
            ModeOptionTile {
                objectName: "mode3d"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                glyph: "\u25C8"
                title: "3D Spatial"
                subtitle: "Full-screen VR"
                selected: popup.dialog !== null && popup.dialog.is3d
                onTapped: popup.dialog.is3d = true
            }
        }
        Label {
            visible: popup.dialog !== null && popup.dialog.is3d
            text: "Display"
            color: "white"
            font.bold: true
        }
        ComboBox {
            objectName: "displayList"
            visible: popup.dialog !== null && popup.dialog.is3d
            Layout.fillWidth: true
            model: popup.dialog ? popup.dialog.items : []
            currentIndex: popup.dialog ? popup.dialog.currentIndex : -1
            onActivated: (index) => popup.dialog.choose(index)
            // Monitor names come from the displays themselves: shown as plain text.
            contentItem: Label {
                leftPadding: 12
                verticalAlignment: Text.AlignVCenter
                text: parent.displayText
                textFormat: Text.PlainText
                color: "white"
                elide: Text.ElideRight
            }
            delegate: ItemDelegate {
                required property string modelData
                required property int index
                width: ListView.view ? ListView.view.width : implicitWidth
                highlighted: ListView.view ? ListView.view.currentIndex === index : false
                contentItem: Label {
                    text: parent.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "vrVideoCancel"
                flat: true
                text: "Cancel"
                Material.foreground: "white"
                onClicked: popup.close()
            }
            FilledButton {
                objectName: "vrVideoProceed"
                text: "Proceed"
                onClicked: {
                    popup.dialog.proceed()
                    popup.close()
                }
            }
        }
    }
}
