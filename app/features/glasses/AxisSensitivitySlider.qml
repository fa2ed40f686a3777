import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// One sensitivity row: the axis label, a slider from 0 to 5 in steps of 0.1 with its value, and
// optionally the Invert chip.
RowLayout {
    id: row

    property string label: ""
    property real value: 1
    property bool hasInvert: false
    property bool inverted: false

    signal valueMoved(real value)
    signal invertToggled(bool inverted)

    spacing: 10

    Label {
        Layout.preferredWidth: 56
        text: row.label
        textFormat: Text.PlainText
    }
    Slider {
        id: slider
        Layout.fillWidth: true
        from: 0
        to: 5
        stepSize: 0.1
        snapMode: Slider.SnapAlways
        value: row.value
        enabled: row.enabled
        ToolTip.visible: pressed
        ToolTip.text: value.toFixed(1)
        onMoved: if (row.enabled) row.valueMoved(Math.round(value * 10) / 10)
    }
    Label {
        Layout.preferredWidth: 32
        horizontalAlignment: Text.AlignRight
        text: row.value.toFixed(1)
        textFormat: Text.PlainText
    }
    // The Invert chip: filled while the axis is inverted.
    Rectangle {
        id: chip
        objectName: "invertChip"
        visible: row.hasInvert
        implicitWidth: chipText.implicitWidth + 24
        implicitHeight: 30
        radius: 15
        color: row.inverted ? AppColors.violet300 : "transparent"
        border.color: AppColors.violet300
        border.width: 1
        opacity: row.enabled ? 1 : 0.5
        Label {
            id: chipText
            anchors.centerIn: parent
            text: S.current.actionInvert
            textFormat: Text.PlainText
            color: row.inverted ? AppColors.violet900 : AppColors.violet100
            font.pixelSize: 13
        }
        MouseArea {
            id: chipArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: if (row.enabled) row.invertToggled(!row.inverted)
        }
        ToolTip.visible: chipArea.containsMouse
        ToolTip.text: S.current.arInvertAxisDirection
        ToolTip.delay: 400
    }
}
