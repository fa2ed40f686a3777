import QtQuick
import QtQuick.Controls
import OrvelXr

// A small rounded tag telling a state: light text on an opaque dark tint of the state's colour,
// so that it reads on the violet page and on the dark screens alike.
Rectangle {
    id: badge

    property alias text: label.text
    /// "success" (green), "waiting" (amber) or "info" (blue).
    property string tone: "success"
    property int pixelSize: 12

    readonly property color textColor: tone === "waiting" ? "#FFF59D"
                                     : tone === "info" ? "white" : "#E8F5E9"

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: tone === "waiting" ? "#6B4E00" : tone === "info" ? "#1565C0" : "#1B5E20"
    border.color: tone === "waiting" ? AppColors.warning : tone === "info" ? "#64B5F6" : AppColors.success

    Label {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        color: badge.textColor
        font.pixelSize: badge.pixelSize
        font.bold: true
    }
}
