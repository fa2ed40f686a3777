import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrvelXr

// A button with a filled dark-violet body, drawn the same by every scene-graph backend.
Button {
    id: button
    Material.foreground: "white"
    background: Rectangle {
        implicitHeight: 40
        radius: 8
        color: button.down ? AppColors.violet800 : button.hovered ? "#5B2AB0" : AppColors.violet900
        border.color: AppColors.violet30050
        border.width: 1
    }
}
