import QtQuick
import QtQuick.Controls

// A white symbol on a faint rounded backing, with its tooltip.
Rectangle {
    id: button

    property string symbol
    property string tooltip
    property bool highlighted: false
    signal pressed()

    implicitWidth: 36
    implicitHeight: 36
    radius: 10
    color: area.containsMouse ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.08)

    Text {
        anchors.centerIn: parent
        text: button.symbol
        textFormat: Text.PlainText
        color: button.highlighted ? "#b39dff" : "white"
        font.pixelSize: 17
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.pressed()
    }

    ToolTip.visible: area.containsMouse
    ToolTip.text: button.tooltip
}
