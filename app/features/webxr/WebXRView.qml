import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The WebXR screen: hosts the browser for the dashboard's glasses and feeds it the head pose
// through its host controller; adds the host's entries to the browser's drawer.
Item {
    id: view
    objectName: "WebXRView"

    property var device
    property WebXRHostController controller: null

    Component {
        id: ownController
        WebXRHostController {}
    }
    Component.onCompleted: {
        if (controller === null)
            controller = ownController.createObject(view, { device: view.device })
        browserLoader.setSource("qrc:/OrvelXr/features/webxr_browser/WebxrHostedBrowser.qml", {
            host: view.controller,
            leadingDrawerItems: Qt.binding(() => view.controller.rendererConnected
                                                 ? [headTrackingEntry] : []),
            drawerItems: [divider, manageHotkeysEntry],
            drawerHeader: logo
        })
    }

    function pushPage(page) {
        if (view.StackView.view)
            view.StackView.view.push(page)
    }

    Component {
        id: headTrackingEntry
        ItemDelegate {
            objectName: "headTrackingEntry"
            text: "\u2699  " + S.current.webxrHeadTrackingSettings
            onClicked: view.pushPage("qrc:/OrvelXr/features/glasses/GlassesSettingsView.qml")
        }
    }
    Component {
        id: divider
        MenuSeparator {}
    }
    Component {
        id: manageHotkeysEntry
        ItemDelegate {
            objectName: "manageHotkeysEntry"
            contentItem: ColumnLayout {
                spacing: 2
                Label { text: S.current.settingsManageHotkeys; textFormat: Text.PlainText }
                Label {
                    text: S.current.webxrManageHotkeysSubtitle
                    textFormat: Text.PlainText
                    opacity: 0.7
                    font.pixelSize: 12
                }
            }
            onClicked: view.pushPage("qrc:/OrvelXr/features/hotkeys/ManageHotkey.qml")
        }
    }
    Component {
        id: logo
        Image {
            source: "qrc:/OrvelXr/assets/icon.png"
            sourceSize.width: 100
            sourceSize.height: 100
            width: 100
            height: 100
        }
    }

    // The browser, shown by its file with its state made for this screen's controller.
    Loader {
        id: browserLoader
        anchors.fill: parent
    }
    Connections {
        target: browserLoader.item
        function onCloseRequested() {
            if (view.StackView.view)
                view.StackView.view.pop()
        }
    }
}
