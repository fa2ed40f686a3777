import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The first page: the product's mark while the start checks run.
Page {
    id: page
    objectName: "SplashView"
    background: Rectangle { color: Material.background }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 24

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 96; height: 96; radius: 48
            color: "#6D28D9"
            Rectangle {
                anchors.centerIn: parent
                width: 56; height: 56; radius: 28
                color: "#1E1B2E"
                Rectangle { anchors.centerIn: parent; width: 28; height: 28; radius: 14; color: "#C4B5FD" }
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "OrvelXR"
            textFormat: Text.PlainText
            font.pixelSize: 40
            font.weight: Font.DemiBold
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: page.visible
        }
    }
}
