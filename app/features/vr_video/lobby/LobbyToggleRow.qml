import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// A setting that is on or off: the label, and a switch (red when on) on the right.
RowLayout {
    id: row

    property string label
    property bool value: false
    signal switched(bool on)

    spacing: 8

    Text {
        Layout.fillWidth: true
        text: row.label
        color: "white"
        font.pixelSize: 13
    }
    Switch {
        id: toggle
        objectName: "toggle"
        checked: row.value
        onToggled: row.switched(checked)
        // Drawn here: the style's handle casts its shadow through an effect that the software
        // renderer does not draw.
        indicator: Rectangle {
            implicitWidth: 40
            implicitHeight: 22
            x: toggle.leftPadding
            y: (toggle.height - height) / 2
            radius: height / 2
            color: toggle.checked ? VrLobbyPanelRules.accent : Qt.rgba(1, 1, 1, 0.16)
            Behavior on color { ColorAnimation { duration: 120 } }
            Rectangle {
                width: 16
                height: 16
                radius: 8
                y: 3
                x: toggle.checked ? parent.width - width - 3 : 3
                color: "white"
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
    }
}
