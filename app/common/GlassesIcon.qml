import QtQuick

// A pair of glasses drawn from two rounded lenses and the bridge between them.
Item {
    id: icon
    property real size: 24
    property color color: "white"
    implicitWidth: size
    implicitHeight: size * 0.5

    Rectangle {
        width: icon.size * 0.42; height: icon.size * 0.34
        anchors.verticalCenter: parent.verticalCenter
        radius: height * 0.35
        color: "transparent"; border.color: icon.color; border.width: Math.max(1.5, icon.size / 14)
    }
    Rectangle {
        x: icon.size * 0.58
        width: icon.size * 0.42; height: icon.size * 0.34
        anchors.verticalCenter: parent.verticalCenter
        radius: height * 0.35
        color: "transparent"; border.color: icon.color; border.width: Math.max(1.5, icon.size / 14)
    }
    Rectangle {
        x: icon.size * 0.40; width: icon.size * 0.20; height: Math.max(1.5, icon.size / 14)
        y: parent.height / 2 - icon.size * 0.08
        color: icon.color
    }
}
