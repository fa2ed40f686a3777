import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The AR-space control card: preparation tools while the renderer is not connected; commands,
// the camera move pad and the keyboard pad while it is.
RectangleCard {
    id: card
    objectName: "riRididButtons"

    /// "addDesktop", "pickTarget", "removeAll", "imuFilter"
    property var types: []
    property bool hideGlassesSettings: false
    readonly property alias controller: buttons

    cardColor: Qt.rgba(1, 1, 1, 0.04)

    ArSpaceButtonsController {
        id: buttons
        types: card.types
    }

    Flow {
        Layout.fillWidth: true
        visible: !buttons.connected
        spacing: 8
        RiRididButton {
            objectName: "addDesktopButton"
            visible: buttons.showAddDesktop
            glyph: "+"
            label: S.current.arAddDesktop
            onClicked: buttons.addMonitor()
        }
        RemoveAllButton { visible: buttons.showRemoveAll }
        RiRididButton {
            glyph: "\u25CE"
            label: S.current.imuHeadTrackingTitle
            onClicked: buttons.openPage("features/glasses/ImuFilterSelectionView.qml")
        }
        RiRididButton {
            glyph: "\u25D0"
            label: S.current.environmentImmersive
            onClicked: buttons.openPage("features/environments/ManageEnvironment.qml")
        }
        RiRididButton {
            glyph: "\u2328"
            label: S.current.hotkeyHotkeys
            onClicked: buttons.openPage("features/hotkeys/ManageHotkey.qml")
        }
        RiRididButton {
            objectName: "manageAppsButton"
            glyph: "\u25A6"
            label: S.current.hotkeyManageAppsTitle
            onClicked: buttons.manageApps()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: buttons.connected
        spacing: 16

        Flow {
            Layout.fillWidth: true
            spacing: 8
            RiRididButton { objectName: "recenterButton"; glyph: "\u21BA"; label: S.current.arRecenter; onClicked: buttons.recenter() }
            RiRididButton { objectName: "syncDisplaysButton"; glyph: "\u21C4"; label: S.current.arSyncDisplays; onClicked: buttons.syncDisplays() }
            RiRididButton { objectName: "zoomOutButton"; glyph: "\u2296"; label: S.current.arZoomOut; onClicked: buttons.zoomOut() }
            RiRididButton { objectName: "enterRiRididButton"; glyph: "\u279C"; label: S.current.arEnterRiRidid; onClicked: buttons.enterRiRidid() }
            RiRididButton { glyph: "\u2295"; label: S.current.arCalibrate; onClicked: buttons.startCalibration() }
            RiRididButton { objectName: "manageAppsButton"; glyph: "\u25A6"; label: S.current.hotkeyManageAppsTitle; onClicked: buttons.manageApps() }
            RiRididButton {
                visible: !card.hideGlassesSettings
                glyph: "\u2699"
                label: S.current.dashboardGlassesSettings
                onClicked: buttons.openPage("features/glasses/GlassesSettingsView.qml")
            }
        }

        // The move pad: the arrow cluster, the up/down column, the keyboard pad.
        Row {
            spacing: 10
            Column {
                spacing: 4
                MoveButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    glyph: "\u2191"
                    onPressedDown: buttons.pressMove(ArSpaceButtonsController.Top)
                    onReleasedUp: buttons.releaseMove(ArSpaceButtonsController.Top)
                }
                Row {
                    spacing: 4
                    MoveButton {
                        glyph: "\u2190"
                        onPressedDown: buttons.pressMove(ArSpaceButtonsController.Left)
                        onReleasedUp: buttons.releaseMove(ArSpaceButtonsController.Left)
                    }
                    MoveButton {
                        glyph: "\u2193"
                        onPressedDown: buttons.pressMove(ArSpaceButtonsController.Middle)
                        onReleasedUp: buttons.releaseMove(ArSpaceButtonsController.Middle)
                    }
                    MoveButton {
                        glyph: "\u2192"
                        onPressedDown: buttons.pressMove(ArSpaceButtonsController.Right)
                        onReleasedUp: buttons.releaseMove(ArSpaceButtonsController.Right)
                    }
                }
            }
            Column {
                spacing: 4
                MoveButton {
                    glyph: "\u21E7"
                    onPressedDown: buttons.pressMove(ArSpaceButtonsController.Upper)
                    onReleasedUp: buttons.releaseMove(ArSpaceButtonsController.Upper)
                }
                MoveButton {
                    glyph: "\u21E9"
                    onPressedDown: buttons.pressMove(ArSpaceButtonsController.Lower)
                    onReleasedUp: buttons.releaseMove(ArSpaceButtonsController.Lower)
                }
            }
            RiRididKeyboardMovePad {
                padEnabled: buttons.connected
                onKey: function (name, pressed) { buttons.sendKeyboardInput(name, pressed) }
            }
        }
    }
}
