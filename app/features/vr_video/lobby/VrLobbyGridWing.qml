import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// The lobby's video wall: heading, count line and search box above the first that applies of
// the settings panel, the remote panel, a notice when there are no entries, and the grid of
// cards (tiles of at most 230 wide, 14 apart, 1.18 wide to 1 high).
VrSpatialPanel {
    id: wing

    property string heading: ""
    property string headerSubtitle: ""
    property var entries: []
    property string selectedId: ""
    property string searchText: ""
    property bool showSearch: true
    property Component remotePanel: null
    property Component settingsPanel: null

    signal searchEdited(string text)
    signal entrySelected(var entry)
    signal entryPlayed(var entry)

    readonly property int columns: VrLobbyPanelRules.gridColumns(body.width)
    readonly property string bodyShown: settingsPanel !== null ? "settings"
                                      : remotePanel !== null ? "remote"
                                      : entries.length === 0 ? "notice" : "grid"

    margin: 18

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "gridHeading"
                    Layout.fillWidth: true
                    text: wing.heading
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "white"
                    font.pixelSize: 22
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "countLine"
                    Layout.fillWidth: true
                    text: VrLobbyPanelRules.countLine(wing.entries.length, wing.headerSubtitle)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: 12
                }
            }
            TextField {
                id: search
                objectName: "searchField"
                visible: wing.showSearch
                Layout.preferredWidth: Math.min(240, wing.width * 0.4)
                Layout.maximumWidth: 240
                text: wing.searchText
                placeholderText: "Search videos..."
                placeholderTextColor: Qt.rgba(1, 1, 1, 0.4)
                color: "white"
                font.pixelSize: 13
                selectByMouse: true
                leftPadding: 32
                topPadding: 8
                bottomPadding: 8
                background: Rectangle {
                    radius: 10
                    color: Qt.rgba(1, 1, 1, 0.06)
                    border.width: 1
                    border.color: search.activeFocus ? Qt.rgba(1, 1, 1, 0.35) : Qt.rgba(1, 1, 1, 0.12)
                    Text {
                        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                        text: "⌕"
                        color: Qt.rgba(1, 1, 1, 0.55)
                        font.pixelSize: 16
                    }
                }
                onTextEdited: wing.searchEdited(text)
            }
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                objectName: "settingsSlot"
                anchors.fill: parent
                active: wing.bodyShown === "settings"
                sourceComponent: wing.settingsPanel
            }
            Loader {
                objectName: "remoteSlot"
                anchors.fill: parent
                active: wing.bodyShown === "remote"
                sourceComponent: wing.remotePanel
            }

            LobbyNotice {
                objectName: "emptyNotice"
                anchors.centerIn: parent
                width: Math.min(parent.width, 420)
                visible: wing.bodyShown === "notice"
                title: "No videos found"
                detail: "Add a folder, open a stream URL, or pick a local file from the left rail."
            }

            // Each cell holds its tile and 7 of spacing on every side; the view reaches 7 past the
            // body on each side, so the outer tiles line up with it and a hovered one is not cut.
            GridView {
                id: grid
                objectName: "videoGrid"
                x: -7
                y: -7
                width: body.width + 14
                height: body.height + 14
                visible: wing.bodyShown === "grid"
                clip: true
                cellWidth: width / wing.columns
                cellHeight: (cellWidth - 14) / 1.18 + 14
                boundsBehavior: Flickable.StopAtBounds
                model: visible ? wing.entries : []
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Item {
                    required property var modelData
                    required property int index
                    width: grid.cellWidth
                    height: grid.cellHeight
                    z: card.hovered ? 1 : 0
                    LobbyVideoCard {
                        id: card
                        objectName: "videoCard_" + index
                        x: 7
                        y: 7
                        width: grid.cellWidth - 14
                        height: grid.cellHeight - 14
                        entry: modelData
                        selected: wing.selectedId !== "" && modelData.id === wing.selectedId
                        onTapped: wing.entrySelected(modelData)
                        onDoubleTapped: wing.entryPlayed(modelData)
                    }
                }
            }
        }
    }
}
