import QtQuick
import OrvelXr
import QtQuick.Controls
import QtQuick.Controls.Material

// An outlined button that opens a web page in the system's browser.
Button {
    id: button

    property string url: ""

    // A build that sets no address for this page offers no button for it.
    visible: url.length > 0
    flat: true
    Material.foreground: AppColors.violet100
    background: Rectangle {
        implicitHeight: 36
        radius: 18
        color: button.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
        border.color: AppColors.violet30050
        border.width: 1
    }
    onClicked: if (url.length > 0) Qt.openUrlExternally(url)
}
