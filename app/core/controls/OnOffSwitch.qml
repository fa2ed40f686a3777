import QtQuick
import QtQuick.Controls
import OrvelXr

// A switch drawn with plain shapes: a track that fills while on and a round knob.
Switch {
    id: control

    indicator: Rectangle {
        /// The knob, for whoever checks where it shows.
        property alias handle: knob
        implicitWidth: 46
        implicitHeight: 26
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        radius: 13
        color: control.checked ? AppColors.violet300 : Qt.rgba(1, 1, 1, 0.15)
        border.color: control.checked ? AppColors.violet300 : Qt.rgba(1, 1, 1, 0.45)
        opacity: control.enabled ? 1 : 0.5
        Rectangle {
            id: knob
            width: 20
            height: 20
            radius: 10
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - width - 3 : 3
            color: control.checked ? AppColors.violet900 : AppColors.violet100
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
}
