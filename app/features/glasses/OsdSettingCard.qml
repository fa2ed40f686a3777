import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// One hardware setting: its label above a slider with the level, a switch, or a drop-down.
RectangleCardWhite {
    id: card

    /// {kind, label, type, max, divisions, value, options}
    property var setting: ({})

    signal levelChanged(real level)
    signal choiceChanged(int index)

    implicitHeight: column.implicitHeight + 28

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 6

        Label {
            text: card.setting.label
            textFormat: Text.PlainText
            font.bold: true
        }
        RowLayout {
            visible: card.setting.type === "slider"
            Layout.fillWidth: true
            Slider {
                id: slider
                objectName: "osdSlider_" + card.setting.kind
                Layout.fillWidth: true
                from: 0
                to: card.setting.max
                stepSize: card.setting.max / card.setting.divisions
                snapMode: Slider.SnapAlways
                value: card.setting.value
                onMoved: card.levelChanged(Math.round(value))
            }
            Label {
                Layout.preferredWidth: 40
                horizontalAlignment: Text.AlignRight
                text: Math.round(slider.value)
                textFormat: Text.PlainText
            }
        }
        OnOffSwitch {
            visible: card.setting.type === "toggle"
            checked: card.setting.value > 0
            onToggled: card.levelChanged(checked ? 1 : 0)
        }
        ComboBox {
            visible: card.setting.type === "dropdown"
            Layout.fillWidth: true
            model: card.setting.options
            currentIndex: card.setting.value
            onActivated: function(index) { if (index >= 0) card.choiceChanged(index) }
        }
    }
}
