import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrvelXr

// The main window: hidden until start-up has run; its whole area is the root navigator, with the
// application's theme and the message bar and dialogs over it.
AppWindow {
    id: window
    visible: false
    x: 10
    y: 10
    width: 1280
    height: 720
    title: "OrvelXR"
    locale: S.locale
    blurSource: navigator

    AppNavigator {
        id: navigator
        anchors.fill: parent
        Component.onCompleted: AppRouter.attach(navigator)
    }

    AppMoverDialogHost {}
    CefDownloadDialogHost {}
}
