import QtQuick

// The frame of every lobby wing: a dark, slightly translucent rounded card with a light border
// and a soft shadow, its content inside the margin.
Item {
    id: panel

    default property alias content: body.data
    property real margin: 16
    property real radius: 22

    // The shadow: fading outlines that widen below the card (no effects in the software renderer).
    Repeater {
        model: 5
        delegate: Rectangle {
            required property int index
            readonly property real spread: (index + 1) * 2
            x: -spread
            y: -spread + 4
            width: panel.width + 2 * spread
            height: panel.height + 2 * spread
            radius: panel.radius + spread
            color: "transparent"
            border.width: 2
            border.color: Qt.rgba(0, 0, 0, 0.16 - index * 0.03)
        }
    }

    Rectangle {
        objectName: "spatialPanelCard"
        anchors.fill: parent
        radius: panel.radius
        color: Qt.rgba(0.06, 0.07, 0.1, 0.86)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: panel.margin
    }
}
