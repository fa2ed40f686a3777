import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The home place: the glasses to connect, once the device list is shown here.
Page {
    objectName: "HomeView"
    background: Rectangle { color: Material.background }

    header: Rectangle {
        height: 56
        color: "#1E1B2E"
        Label {
            anchors.verticalCenter: parent.verticalCenter
            x: 24
            text: "OrvelXR"
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: S.current.homeNoGlassesDetectedTitle
            textFormat: Text.PlainText
            font.pixelSize: 28
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: S.current.homePleaseConnectGlasses
            textFormat: Text.PlainText
            opacity: 0.7
        }
    }
}
