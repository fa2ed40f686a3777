import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The glasses tuning: pause, field of view, sensitivity per axis and the axis pairing of the
// running renderer. As a page it has its own frame with Reset; embedded it is the content alone.
Item {
    id: view
    objectName: "GlassesSettingsView"

    property bool embedded: false
    /// Embedded only: the title row with Reset above the cards.
    property bool header: true
    property bool pauseCard: true
    property bool fovCard: true
    /// The tuning state; a page opened without one makes its own over the renderer service.
    property GlassesSettingsController controller: null

    /// Once after the first frame, with the tuning state (the basic setup keeps it for Reset).
    signal stateReady(GlassesSettingsController state)

    implicitWidth: embedded ? content.implicitWidth : 720
    implicitHeight: embedded ? content.implicitHeight : 640

    Component {
        id: ownController
        GlassesSettingsController {}
    }
    Component.onCompleted: {
        if (controller === null)
            controller = ownController.createObject(view)
        readyTimer.start()
    }
    Timer {
        id: readyTimer
        interval: 0
        onTriggered: view.stateReady(view.controller)
    }

    Loader {
        anchors.fill: parent
        active: !view.embedded
        sourceComponent: AppContainer {
            // The title row carries Reset itself, so that it stays at the right of the title.
            title: Component {
                RowLayout {
                    Label {
                        Layout.fillWidth: true
                        text: S.current.dashboardGlassesSettings
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 26
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Button {
                        objectName: "resetButton"
                        text: "\u21BA  " + S.current.actionReset
                        flat: true
                        Material.foreground: "white"
                        font.capitalization: Font.MixedCase
                        onClicked: view.controller.resetDefaults()
                    }
                }
            }
            scrollable: true
            Item {
                width: parent.width
                implicitHeight: pageContent.implicitHeight + 20
                GlassesSettingsContent {
                    id: pageContent
                    width: parent.width
                    controller: view.controller
                    showHeader: false
                    showPause: view.pauseCard
                    showFov: view.fovCard
                }
            }
        }
    }

    GlassesSettingsContent {
        id: content
        visible: view.embedded
        width: view.width
        controller: view.controller
        showHeader: view.embedded && view.header
        showPause: view.pauseCard
        showFov: view.fovCard
    }
}
