import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The frame of the environment screens' dialogs: modal, centred, drawn flat (the raised
// background is a shader effect that the software renderer leaves out), the title on top.
Dialog {
    id: dialog

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    standardButtons: Dialog.NoButton
    background: Rectangle {
        radius: 14
        color: "#2A2540"
        border.color: AppColors.violet30050
        border.width: 1
    }
    header: Label {
        text: dialog.title
        textFormat: Text.PlainText
        padding: 24
        bottomPadding: 0
        font.pixelSize: 20
        font.weight: Font.DemiBold
        elide: Label.ElideRight
    }
}
