import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The advanced setup: every monitor the AR space may show, a saved setup to launch instead,
// and the launch.
ColumnLayout {
    id: setup
    objectName: "DisplayAdvancedSetup"

    property var device
    readonly property alias controller: advanced

    spacing: 14

    AdvancedSetupController {
        id: advanced
        device: setup.device
    }

    RowLayout {
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: S.current.arDesktops
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            TapHandler { onTapped: advanced.refreshMonitors() }
        }
        // The AR space's launch button and control card, shown by their files.
        Loader {
            source: "qrc:/OrvelXr/features/ar_space/ConnectRiRididButton.qml"
            onLoaded: item.launch.connect(advanced.connectRiRidid)
        }
    }
    Loader {
        Layout.fillWidth: true
        Component.onCompleted: setSource("qrc:/OrvelXr/features/ar_space/RiRididButtons.qml",
                                         { types: ["addDesktop", "pickTarget", "removeAll",
                                                   "imuFilter"] })
    }
    DisplaySetupSelector {
        Layout.fillWidth: true
        controller: advanced
    }
    Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(1, 1, 1, 0.2) }

    ColumnLayout {
        Layout.fillWidth: true
        visible: !advanced.hasMonitors
        Label {
            text: S.current.arAddDisplayOrTarget
            textFormat: Text.PlainText
        }
        Button {
            objectName: "addFirstDesktopButton"
            visible: advanced.virtualDisplaysSupported
            text: S.current.dashboardAddFirstDesktop
            onClicked: advanced.addMonitor()
        }
    }
    MonitorItems {
        Layout.fillWidth: true
        visible: advanced.hasMonitors
    }
}
