import QtQuick
import QtQuick.Controls

// A small rounded label of the video HUD; violet when highlighted, tappable when it has a tap.
Rectangle {
    id: pill

    property string label
    property bool highlighted: false
    property bool tappable: true
    property string tooltip: ""
    signal tapped()

    implicitWidth: text.implicitWidth + 20
    implicitHeight: 28
    radius: 14
    color: highlighted ? "#7c4dff" : Qt.rgba(1, 1, 1, 0.08)
    border.color: highlighted ? "#b39dff" : Qt.rgba(1, 1, 1, 0.16)

    Text {
        id: text
        anchors.centerIn: parent
        text: pill.label
        textFormat: Text.PlainText
        color: pill.highlighted ? "white" : Qt.rgba(1, 1, 1, 0.75)
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: pill.tappable
        hoverEnabled: true
        onClicked: pill.tapped()
    }

    ToolTip.visible: pill.tooltip !== "" && area.containsMouse
    ToolTip.text: pill.tooltip
}
