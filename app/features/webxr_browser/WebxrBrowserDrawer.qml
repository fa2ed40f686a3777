import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The browser's side drawer: header, then the host's leading entries, incognito, history,
// play-mode bindings, the host's entries and the session settings.
Drawer {
    id: drawer
    objectName: "webxrDrawer"

    required property WebxrBrowserState browser
    property list<Component> leadingDrawerItems
    property list<Component> drawerItems
    property Component drawerHeader: null

    signal historyRequested()
    signal bindingsRequested()

    edge: Qt.RightEdge
    width: 340
    Material.background: "#241f36"
    // No dim: the dark theme's is a light veil, which would wash out the page and the notice
    // bar below it ("Incognito mode enabled") to white on pale lavender.
    dim: false

    readonly property var settings: browser.sessionSettings

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            Loader {
                Layout.alignment: Qt.AlignHCenter
                sourceComponent: drawer.drawerHeader
                active: drawer.drawerHeader !== null
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: S.current.webxrDrawerTitle
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.bold: true
            }
        }
        MenuSeparator { Layout.fillWidth: true }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width
                spacing: 0

                Repeater {
                    model: drawer.leadingDrawerItems
                    Loader { Layout.fillWidth: true; sourceComponent: modelData }
                }

                WebxrSwitchRow {
                    objectName: "incognitoSwitch"
                    Layout.fillWidth: true
                    title: S.current.webxrIncognitoMode
                    subtitle: S.current.webxrIncognitoModeSubtitle
                    on: drawer.browser.incognito
                    onSwitched: (on) => drawer.browser.incognito = on
                }
                MenuSeparator { Layout.fillWidth: true }

                ItemDelegate {
                    objectName: "historyEntry"
                    Layout.fillWidth: true
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label { text: S.current.webxrBrowsingHistory; textFormat: Text.PlainText }
                        Label {
                            objectName: "historySubtitle"
                            text: drawer.browser.incognito ? S.current.webxrHistoryNotSavedIncognito
                                  : drawer.browser.history.length === 0 ? S.current.webxrHistoryNoPages
                                  : S.current.format("webxrHistoryRecentPages", drawer.browser.history.length)
                            textFormat: Text.PlainText
                            opacity: 0.7
                            font.pixelSize: 12
                        }
                    }
                    onClicked: { drawer.close(); drawer.historyRequested() }
                }
                MenuSeparator { Layout.fillWidth: true }

                ItemDelegate {
                    objectName: "bindingsEntry"
                    Layout.fillWidth: true
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label { text: S.current.webxrPlayModeBindings; textFormat: Text.PlainText }
                        Label {
                            text: S.current.webxrPlayModeBindingsSubtitle
                            textFormat: Text.PlainText
                            opacity: 0.7
                            font.pixelSize: 12
                        }
                    }
                    onClicked: drawer.bindingsRequested()
                }

                Repeater {
                    model: drawer.drawerItems
                    Loader { Layout.fillWidth: true; sourceComponent: modelData }
                }
                MenuSeparator { Layout.fillWidth: true }

                WebxrSwitchRow {
                    objectName: "stereoSwitch"
                    Layout.fillWidth: true
                    title: S.current.webxrStereoMode
                    subtitle: S.current.webxrStereoModeSubtitle
                    on: drawer.settings.stereoEnabled
                    onSwitched: (on) => drawer.browser.setStereoEnabled(on)
                }
                MenuSeparator { Layout.fillWidth: true }
                WebxrSwitchRow {
                    objectName: "passthroughSwitch"
                    Layout.fillWidth: true
                    title: S.current.webxrCameraPassthrough
                    subtitle: S.current.webxrCameraPassthroughSubtitle
                    on: drawer.settings.passthroughEnabled
                    onSwitched: (on) => drawer.browser.setPassthroughEnabled(on)
                }
                MenuSeparator { Layout.fillWidth: true; visible: drawer.settings.passthroughEnabled }
                WebxrAngleControl {
                    objectName: "passthroughFovControl"
                    Layout.fillWidth: true
                    visible: drawer.settings.passthroughEnabled
                    title: S.current.webxrPassthroughCameraFov
                    from: 45
                    to: 170
                    value: drawer.settings.passthroughFov
                    onMoved: (v) => drawer.browser.setPassthroughFov(v)
                }
                MenuSeparator { Layout.fillWidth: true }
                WebxrAngleControl {
                    objectName: "fovControl"
                    Layout.fillWidth: true
                    title: S.current.arFov
                    from: 30
                    to: 120
                    value: drawer.settings.fov
                    onMoved: (v) => drawer.browser.setFov(v)
                }
            }
        }
    }
}
