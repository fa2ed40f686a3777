import QtQuick
import QtQuick.Controls

// One button of the camera move pad: it counts while held, from pointer down to up or cancel.
Rectangle {
    id: button
    property string glyph: ""
    signal pressedDown()
    signal releasedUp()

    width: 36
    height: 36
    radius: 8
    color: area.pressed ? Qt.rgba(1, 1, 1, 0.3) : Qt.rgba(1, 1, 1, 0.08)
    border.color: Qt.rgba(1, 1, 1, 0.35)

    Label {
        anchors.centerIn: parent
        text: button.glyph
        font.pixelSize: 16
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onPressed: button.pressedDown()
        onReleased: button.releasedUp()
        onCanceled: button.releasedUp()
    }
}
