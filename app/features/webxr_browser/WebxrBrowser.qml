import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtWebEngine
import OrvelXr

// The WebXR browser's screen: tab bar and toolbar (hidden while a page is fullscreen), the
// tabs' web views stacked with only the active one shown, the connecting-glasses card, and the
// side drawer with incognito, history, play-mode bindings and the session settings.
Item {
    id: screen
    objectName: "webxrBrowser"

    required property WebxrBrowserState browser
    /// Entries at the top of the drawer's list (the host's "Head Tracking Settings").
    property list<Component> leadingDrawerItems
    /// Entries after the bindings entry (the host's "Manage Hotkeys").
    property list<Component> drawerItems
    property Component drawerHeader: null

    signal closeRequested()

    readonly property color toolbarColor: "#2b2540"
    readonly property color stateGreen: "#4CAF50"

    WebEngineProfile {
        id: sharedProfile
        storageName: "webview2"
        offTheRecord: false
        persistentStoragePath: screen.browser.storagePath !== "" ? screen.browser.storagePath
                                                                 : persistentStoragePath
        httpUserAgent: screen.browser.userAgent
    }
    WebEngineProfile {
        id: incognitoProfile
        offTheRecord: true
        httpUserAgent: screen.browser.userAgent
    }

    Rectangle {
        anchors.fill: parent
        color: "#1c1830"
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !screen.browser.scriptsLoaded
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: screen.browser.scriptsLoaded

        WebxrChromeTabBar {
            Layout.fillWidth: true
            Layout.topMargin: 6
            visible: !screen.browser.pageFullscreen
            z: 1
            tabs: screen.browser.tabs
            activeTabId: screen.browser.activeTabId
            toolbarColor: screen.toolbarColor
            onSelectTab: (id) => screen.browser.selectTab(id)
            onCloseTab: (id) => screen.browser.closeTab(id)
            onNewTab: screen.browser.addTab("")
            onCloseBrowser: screen.closeRequested()
        }

        Rectangle {
            objectName: "webxrToolbar"
            Layout.fillWidth: true
            implicitHeight: 48
            visible: !screen.browser.pageFullscreen
            color: screen.toolbarColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                spacing: 2

                ToolButton {
                    text: "\u2190"
                    ToolTip.visible: hovered
                    ToolTip.text: S.current.webxrTooltipBack
                    onClicked: screen.browser.goBack()
                }
                ToolButton {
                    text: "\u2192"
                    ToolTip.visible: hovered
                    ToolTip.text: S.current.webxrTooltipForward
                    onClicked: screen.browser.goForward()
                }
                ToolButton {
                    text: "\u21bb"
                    ToolTip.visible: hovered
                    ToolTip.text: S.current.webxrTooltipReload
                    onClicked: screen.browser.reload()
                }
                TextField {
                    id: address
                    objectName: "addressField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    text: screen.browser.addressText
                    font.pixelSize: 14
                    leftPadding: 34
                    // The style's room for a floating label and an underline would leave the
                    // text a few pixels of this height: the pill has neither.
                    topPadding: 0
                    bottomPadding: 0
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    color: screen.browser.incognito ? "white" : "#1c1830"
                    selectByMouse: true
                    background: Rectangle {
                        radius: 18
                        color: screen.browser.incognito ? "#121018" : "white"
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 12
                            text: "\u2315"
                            font.pixelSize: 16
                            color: screen.browser.incognito ? "#d0c8e8" : "#5b5670"
                        }
                    }
                    onAccepted: screen.browser.submitAddress(text)
                }
                ToolButton {
                    objectName: "gyroButton"
                    text: screen.browser.deviceOrientationActive ? "\u25c9" : "\u25ce"
                    font.pixelSize: 20
                    Material.foreground: screen.browser.deviceOrientationActive && screen.browser.bridgeReady
                                         ? screen.stateGreen : "#9e9e9e"
                    ToolTip.visible: hovered
                    ToolTip.text: screen.browser.deviceOrientationActive ? S.current.webxrTooltipGyro360On
                                                                         : S.current.webxrTooltipGyro360
                    onClicked: screen.browser.toggleDeviceOrientation()
                }
                ToolButton {
                    id: playButton
                    objectName: "playModeButton"
                    enabled: screen.browser.bridgeReady && screen.browser.sessionActive
                    text: screen.browser.playModeActive ? "\u25a0" : "\u25a1"
                    font.pixelSize: 20
                    Material.foreground: !enabled ? "#757575"
                                                  : screen.browser.playModeActive ? screen.stateGreen
                                                  : screen.browser.playModePending ? "#FF9800" : "#B388FF"
                    ToolTip.visible: hovered
                    ToolTip.text: S.current.webxrTooltipPlayMode
                    onClicked: screen.browser.togglePlayModeLock()
                    Rectangle {
                        objectName: "glassesActiveDot"
                        visible: screen.browser.showGlassesActiveDot
                        width: 9
                        height: 9
                        radius: 4.5
                        color: screen.stateGreen
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: 8
                    }
                }
                ToolButton {
                    objectName: "settingsButton"
                    text: "\u2699"
                    font.pixelSize: 20
                    ToolTip.visible: hovered
                    ToolTip.text: S.current.webxrDrawerTitle
                    onClicked: drawer.open()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            StackLayout {
                id: pages
                anchors.fill: parent
                currentIndex: Math.max(0, Math.min(screen.browser.activeIndex, count - 1))
                Repeater {
                    model: screen.browser.tabs
                    WebxrTabView {
                        browser: screen.browser
                        persistentProfile: sharedProfile
                        privateProfile: incognitoProfile
                        onPermissionAsked: (view, origin, feature) => permission.ask(view, origin, feature)
                    }
                }
            }

            ProgressBar {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 3
                visible: screen.browser.activeProgress < 1
                value: screen.browser.activeProgress
            }

            // Play mode without the host's mouse input: the page gets the clicks from here.
            MouseArea {
                objectName: "pointerCatcher"
                anchors.fill: parent
                visible: screen.browser.pointerCatcherShown
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onPressed: (mouse) => screen.browser.pointerCatcherPressed(
                               mouse.buttons & Qt.LeftButton, mouse.buttons & Qt.RightButton)
                onReleased: (mouse) => screen.browser.pointerCatcherReleased(
                                mouse.buttons & Qt.LeftButton, mouse.buttons & Qt.RightButton)
                onWheel: (wheel) => screen.browser.pointerCatcherWheel(-wheel.angleDelta.y / 120 * 100)
            }
        }
    }

    // The host starting or waiting for the glasses.
    Pane {
        objectName: "connectingBanner"
        visible: screen.browser.showGlassesConnectingBanner
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 90
        anchors.rightMargin: 12
        width: Math.min(300, implicitWidth)
        padding: 12
        Material.elevation: 6
        background: Rectangle { radius: 10; color: "#332c4d" }
        RowLayout {
            spacing: 10
            BusyIndicator { implicitWidth: 26; implicitHeight: 26; running: parent.visible }
            ColumnLayout {
                spacing: 2
                Label {
                    text: S.current.webxrConnectingGlassesTitle
                    textFormat: Text.PlainText
                    font.bold: true
                }
                Label {
                    Layout.maximumWidth: 230
                    text: screen.browser.connectingBannerText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    opacity: 0.8
                }
            }
        }
    }

    WebxrBrowserDrawer {
        id: drawer
        browser: screen.browser
        height: screen.height
        leadingDrawerItems: screen.leadingDrawerItems
        drawerItems: screen.drawerItems
        drawerHeader: screen.drawerHeader
        onHistoryRequested: historySheet.open()
        onBindingsRequested: bindingsEditor.open()
    }

    WebxrHistorySheet {
        id: historySheet
        browser: screen.browser
        parent: Overlay.overlay
    }

    WebxrBindingsEditorPage {
        id: bindingsEditor
        browser: screen.browser
        parent: Overlay.overlay
    }

    // A link for a program of the system: only after the user agrees.
    Dialog {
        id: outside
        objectName: "openOutsideDialog"
        property url target
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: S.current.webxrOpenOutsideTitle
        standardButtons: Dialog.Open | Dialog.Cancel
        Label {
            width: 360
            wrapMode: Text.WrapAnywhere
            text: outside.target.toString()
            textFormat: Text.PlainText
        }
        onAccepted: screen.browser.openOutside(target)
    }

    // A page asking for the camera, microphone or sensors.
    Dialog {
        id: permission
        objectName: "permissionDialog"
        property var view: null
        property url origin
        property int feature: 0
        function ask(v, o, f) { view = v; origin = o; feature = f; open() }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: S.current.webxrPermissionTitle
        standardButtons: Dialog.Yes | Dialog.No
        Label {
            width: 360
            wrapMode: Text.WrapAnywhere
            text: permission.origin.toString()
            textFormat: Text.PlainText
        }
        onAccepted: if (view) view.grantFeaturePermission(origin, feature, true)
        onRejected: if (view) view.grantFeaturePermission(origin, feature, false)
    }

    Connections {
        target: screen.browser
        function onOpenOutsideRequested(url) { outside.target = url; outside.open() }
    }
}
