import QtQuick
import OrvelXr
import QtQuick.Controls
import QtQuick.Controls.Material

// A small icon in a click area with rounded corners; the tooltip text shows on hover.
ToolButton {
    id: button

    /// A monochrome icon image; `glyph` draws a text symbol instead.
    property url iconSource: ""
    property string glyph: ""
    /// None (undefined) means the theme's dark violet.
    property var iconColor: undefined
    property string tooltipText: ""

    readonly property color shownColor: iconColor === undefined || iconColor === null
                                        ? AppColors.violet800 : iconColor

    hoverEnabled: true
    display: glyph.length > 0 ? AbstractButton.TextOnly : AbstractButton.IconOnly
    text: glyph
    icon.source: iconSource
    icon.color: shownColor
    icon.width: 22
    icon.height: 22
    Material.foreground: shownColor
    font.pixelSize: 20

    ToolTip.visible: hovered && tooltipText.length > 0
    ToolTip.text: tooltipText
    ToolTip.delay: 400

    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 8
        color: button.pressed ? Qt.rgba(1, 1, 1, 0.16) : button.hovered ? Qt.rgba(1, 1, 1, 0.08)
                                                                        : "transparent"
    }
}
