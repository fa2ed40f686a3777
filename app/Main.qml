import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrvelXr

// The main window: hidden until start-up has run; its whole area is the root navigator.
ApplicationWindow {
    id: window
    visible: false
    x: 10
    y: 10
    width: 1280
    height: 720
    title: "OrvelXR"
    color: Material.background
    Material.theme: Material.Dark
    Material.accent: "#6D28D9"
    Material.primary: "#6D28D9"

    AppNavigator {
        id: navigator
        anchors.fill: parent
        Component.onCompleted: AppRouter.attach(navigator)
    }
}
