import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// Shown while no glasses are listed: the hint and a Refresh that asks the native library again.
ColumnLayout {
    id: widget
    signal refreshRequested()
    spacing: 16

    GlassesIcon { Layout.alignment: Qt.AlignHCenter; size: 120; color: AppColors.violet100 }
    Label {
        Layout.alignment: Qt.AlignHCenter
        text: S.current.homeNoGlassesDetected
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 18
    }
    FilledButton {
        objectName: "refreshDevicesButton"
        Layout.alignment: Qt.AlignHCenter
        text: S.current.actionRefresh
                onClicked: widget.refreshRequested()
    }
}
