import QtQuick
import QtQuick.Controls
import OrvelXr

// The main action of a screen: a filled light violet button with dark text.
Button {
    id: control

    font.capitalization: Font.MixedCase
    font.bold: true
    contentItem: Label {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: AppColors.violet900
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 44
        implicitWidth: 120
        radius: 10
        color: control.down ? AppColors.violet200 : AppColors.violet300
        opacity: control.enabled ? 1 : 0.6
    }
}
