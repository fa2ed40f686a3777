import QtQuick
import OrvelXr
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The short messages at the bottom of the window, one at a time. Error, success and warning
// show an icon and the text; the notice bar spans the window, a ninth of its height tall.
Item {
    id: bar

    readonly property var queue: UI.messages
    readonly property bool notice: queue.kind === "bottomSheet"
    readonly property color background: queue.kind === "error" ? AppColors.error
                                      : queue.kind === "success" ? AppColors.success
                                      : queue.kind === "warning" ? AppColors.warning
                                      : AppColors.violet800
    readonly property color foreground: queue.kind === "warning" ? "black" : "white"

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    height: parent.height
    visible: queue.showing

    Rectangle {
        id: snack
        objectName: "messageBarSnack"
        visible: !bar.notice
        color: bar.background
        radius: 4
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, row.implicitWidth + 32)
        height: row.implicitHeight + 28

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 14
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12

            // The Material error (a ringed "!") and check icons, drawn.
            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                width: 22
                height: 22
                radius: 11
                color: "transparent"
                border.color: bar.foreground
                border.width: 2
                Text {
                    anchors.centerIn: parent
                    text: bar.queue.kind === "success" ? "\u2713" : "!"
                    textFormat: Text.PlainText
                    color: bar.foreground
                    font.bold: true
                    font.pixelSize: 14
                }
            }
            Text {
                objectName: "messageBarText"
                Layout.fillWidth: true
                Layout.maximumWidth: bar.width - 120
                text: bar.notice ? "" : bar.queue.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: bar.foreground
                font.pixelSize: 15
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: bar.queue.dismiss()
        }
    }

    Rectangle {
        id: noticeBar
        objectName: "messageBarNotice"
        visible: bar.notice
        color: bar.background
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: bar.height / 9

        Text {
            anchors.fill: parent
            anchors.margins: 12
            text: bar.notice ? bar.queue.text : ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 16
        }
        MouseArea {
            anchors.fill: parent
            onClicked: bar.queue.dismiss()
        }
    }
}
