import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// A setting with a range: label, value text and a reset button above a slider over the full
// width. The slider shows the value held within its range and reports every movement.
ColumnLayout {
    id: row

    property string label
    property string valueText
    property real value
    property real from: 0
    property real to: 1
    property int divisions: 10
    signal edited(real value)
    signal reset()

    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: row.label
            color: "white"
            font.pixelSize: 13
        }
        Text {
            objectName: "sliderValueText"
            text: row.valueText
            color: Qt.rgba(1, 1, 1, 0.75)
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        LobbyIconButton {
            objectName: "sliderReset"
            implicitWidth: 26
            implicitHeight: 26
            icon: "↺"
            tooltip: "Reset"
            onTapped: row.reset()
        }
    }
    Slider {
        id: slider
        objectName: "slider"
        Layout.fillWidth: true
        from: row.from
        to: row.to
        stepSize: (row.to - row.from) / row.divisions
        snapMode: Slider.SnapAlways
        value: Math.max(row.from, Math.min(row.to, row.value))
        Material.accent: VrLobbyPanelRules.accent
        onMoved: row.edited(value)
    }
}
