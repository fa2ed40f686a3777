import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// A key combination drawn as key caps, or the unassigned text when there is none.
Row {
    id: caps

    property var keys: []

    spacing: 6

    Label {
        objectName: "unassigned"
        visible: caps.keys.length === 0
        text: S.current.hotkeyUnassigned
        textFormat: Text.PlainText
        color: AppColors.violet200
        font.pixelSize: 16
        anchors.verticalCenter: parent.verticalCenter
    }
    Repeater {
        model: caps.keys
        delegate: Rectangle {
            required property string modelData
            implicitWidth: Math.max(34, capText.implicitWidth + 18)
            implicitHeight: 32
            radius: 6
            color: "#3B3356"
            border.color: AppColors.violet400
            border.width: 1
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 3
                radius: 6
                color: AppColors.violet700
            }
            Label {
                id: capText
                anchors.centerIn: parent
                text: modelData
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
    }
}
