import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// The lobby's navigation rail: back, heading and refresh; the glasses chip; the filters and the
// library folders; the actions; Settings; recenter and full screen. It shows what it is given
// and reports taps; while the settings are open no filter or folder is shown selected.
VrSpatialPanel {
    id: wing

    property string filter: "all"
    property string selectedFolder: ""
    property var folders: []
    property bool isScanning: false
    property bool settingsOpen: false
    property bool showRecenter: false
    property bool isFullScreen: false
    property Component statusChip: null

    signal filterSelected(string filter)
    signal folderSelected(string folder)
    signal addFolder()
    signal openUrl()
    signal pickFile()
    signal refresh()
    signal back()
    signal openSettings()
    signal recenter()
    signal toggleFullScreen()

    margin: 14

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.09)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            LobbyIconButton {
                objectName: "backButton"
                icon: "←"
                tooltip: "Back to Dashboard"
                onTapped: wing.back()
            }
            Text {
                Layout.fillWidth: true
                text: "VR Videos"
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            LobbyIconButton {
                objectName: "refreshButton"
                icon: "↻"
                busy: wing.isScanning
                enabled: !wing.isScanning
                tooltip: "Refresh library"
                onTapped: wing.refresh()
            }
        }

        Loader {
            objectName: "statusChipSlot"
            Layout.alignment: Qt.AlignLeft
            visible: wing.statusChip !== null
            sourceComponent: wing.statusChip
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: tiles.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Column {
                id: tiles
                width: parent.width
                spacing: 3
                Repeater {
                    model: [
                        { filter: "all", label: "All Videos", icon: "▦" },
                        { filter: "recent", label: "Recent", icon: "◷" },
                        { filter: "savedUrls", label: "Saved URLs", icon: "☆" },
                        { filter: "remoteServer", label: "Remote Servers", icon: "☁" }
                    ]
                    delegate: LobbyNavTile {
                        required property var modelData
                        objectName: "filterTile_" + modelData.filter
                        width: tiles.width
                        icon: modelData.icon
                        label: modelData.label
                        selected: !wing.settingsOpen && wing.filter === modelData.filter
                        onTapped: wing.filterSelected(modelData.filter)
                    }
                }
                Text {
                    objectName: "foldersHeading"
                    visible: wing.folders.length > 0
                    topPadding: 12
                    bottomPadding: 4
                    leftPadding: 12
                    text: "FOLDERS"
                    color: Qt.rgba(1, 1, 1, 0.45)
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    font.letterSpacing: 1.4
                }
                Repeater {
                    model: wing.folders
                    delegate: LobbyNavTile {
                        required property var modelData
                        required property int index
                        objectName: "folderTile_" + index
                        width: tiles.width
                        icon: "▤"
                        label: VrLobbyPanelRules.folderLabel(modelData)
                        selected: !wing.settingsOpen && wing.filter === "folder"
                                  && wing.selectedFolder === modelData
                        onTapped: wing.folderSelected(modelData)
                    }
                }
            }
        }

        Divider {}
        LobbyActionButton {
            objectName: "addFolderButton"
            Layout.fillWidth: true
            icon: "+"
            label: "Add Folder"
            onTapped: wing.addFolder()
        }
        LobbyActionButton {
            objectName: "openUrlButton"
            Layout.fillWidth: true
            icon: "⇗"
            label: "Open Stream URL"
            onTapped: wing.openUrl()
        }
        LobbyActionButton {
            objectName: "pickFileButton"
            Layout.fillWidth: true
            icon: "▷"
            label: "Pick Local File"
            onTapped: wing.pickFile()
        }
        Divider {}
        LobbyNavTile {
            objectName: "settingsTile"
            Layout.fillWidth: true
            icon: "⚙"
            label: "Settings"
            selected: wing.settingsOpen
            onTapped: wing.openSettings()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            LobbyCompactButton {
                objectName: "recenterButton"
                visible: wing.showRecenter
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon: "⌖"
                label: "Recenter"
                onTapped: wing.recenter()
            }
            LobbyCompactButton {
                objectName: "fullScreenButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon: wing.isFullScreen ? "⤡" : "⤢"
                label: wing.isFullScreen ? "Window" : "Full"
                onTapped: wing.toggleFullScreen()
            }
        }
    }
}
