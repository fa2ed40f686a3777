import QtQuick

// An action of the rail: icon and label on a faint rounded background, with a press ripple.
Rectangle {
    id: button

    property string icon
    property string label
    signal tapped()

    implicitHeight: 38
    radius: 11
    color: Qt.rgba(1, 1, 1, 0.06)
    clip: true

    // The ripple grows from where the press began and fades when it ends.
    Rectangle {
        id: ripple
        property real size: 0
        width: size
        height: size
        radius: size / 2
        color: Qt.rgba(1, 1, 1, 0.14)
        opacity: 0
        NumberAnimation on size {
            id: grow
            running: false
            from: 0
            to: 2.4 * Math.max(button.width, button.height)
            duration: 320
            easing.type: Easing.OutQuad
        }
        Behavior on opacity { NumberAnimation { duration: 260 } }
        onSizeChanged: {
            x = centre.x - size / 2
            y = centre.y - size / 2
        }
        property point centre: Qt.point(0, 0)
    }

    Row {
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 10
        Text {
            width: 18
            horizontalAlignment: Text.AlignHCenter
            anchors.verticalCenter: parent.verticalCenter
            text: button.icon
            color: Qt.rgba(1, 1, 1, 0.75)
            font.pixelSize: 15
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: (mouse) => {
            ripple.centre = Qt.point(mouse.x, mouse.y)
            ripple.opacity = 1
            grow.restart()
        }
        onReleased: ripple.opacity = 0
        onCanceled: ripple.opacity = 0
        onClicked: button.tapped()
    }
}
