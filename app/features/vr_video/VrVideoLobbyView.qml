import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import OrvelXr

// The VR video screen: the flat three-wing lobby, the spatial lobby of the same wings standing
// around the viewer, or the inline player. Its model holds every value and runs every action;
// this file only lays them out and wires the wings to it.
FocusScope {
    id: view
    objectName: "VrVideoLobbyView"
    Material.theme: Material.Dark

    // Given by the dashboard's push: the glasses, the full screen it already switched to and the
    // spatial lobby (both from the one 3D-lobby choice).
    property var device
    property bool start3d: false
    property bool fixed3d: false
    property VrVideoLobbyScreen screen: null
    readonly property bool ready: screen !== null && screen.ready

    Component {
        id: ownScreen
        VrVideoLobbyScreen {}
    }
    Component.onCompleted: {
        if (screen === null)
            screen = ownScreen.createObject(view, {
                device: view.device,
                startFullScreen: view.start3d,
                spatialMode: view.fixed3d
            })
        view.forceActiveFocus()
    }

    function leave() {
        if (AppRouter.hasContext() && AppRouter.depth > 1 && StackView.view !== null
                && StackView.index === AppRouter.depth - 1)
            AppRouter.pop()
        else if (StackView.view)
            StackView.view.pop()
    }

    // A text field with the focus keeps the letters it is typed; the model lets only Escape act.
    function textFieldFocused() {
        const item = Window.activeFocusItem
        return item !== null && item.hasOwnProperty("cursorPosition")
    }

    Keys.onPressed: event => {
        if (view.ready)
            event.accepted = view.screen.handleKey(event.key, event.isAutoRepeat, view.textFieldFocused())
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // The cinema is compiled a moment after the lobby opens, so that the theater starts at once.
    VrTheaterState { id: theaterPreload }
    Timer {
        interval: 1000
        running: view.ready
        onTriggered: theaterPreload.preload()
    }

    Loader {
        id: mode
        objectName: "lobbyMode"
        anchors.fill: parent
        active: view.ready
        sourceComponent: !view.ready ? null
                       : view.screen.playing ? playerView
                       : view.screen.spatialMode ? spatialLobby : flatLobby
        // The player's own controls take the focus; the screen's keys must still arrive.
        onLoaded: view.forceActiveFocus()
    }

    // ---- the lobby's modes ----

    Component {
        id: flatLobby
        Item {
            objectName: "flatLobby"
            RowLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 14
                Loader {
                    Layout.preferredWidth: 240
                    Layout.fillHeight: true
                    sourceComponent: navWing
                }
                Loader {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    sourceComponent: gridWing
                }
                Loader {
                    Layout.preferredWidth: 280
                    Layout.fillHeight: true
                    sourceComponent: detailWing
                }
            }
        }
    }

    Component {
        id: spatialLobby
        Item {
            objectName: "spatialLobby"

            // Mouse look: a drag anywhere on the background turns the room.
            MouseArea {
                objectName: "dragLayer"
                anchors.fill: parent
                property point last
                onPressed: mouse => last = Qt.point(mouse.x, mouse.y)
                onPositionChanged: mouse => {
                    view.screen.drag(mouse.x - last.x, mouse.y - last.y)
                    last = Qt.point(mouse.x, mouse.y)
                }
            }

            VrLobbySpatialStage {
                objectName: "spatialStage"
                anchors.fill: parent
                headPose: view.screen.headPose
                fov: view.screen.fov
                distance: view.screen.distance
                leftWing: navWing
                centreWing: gridWing
                rightWing: detailWing
            }

            Rectangle {
                objectName: "spatialHint"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 14
                width: hint.implicitWidth + 28
                height: hint.implicitHeight + 14
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.55)
                border.color: Qt.rgba(1, 1, 1, 0.12)
                Text {
                    id: hint
                    anchors.centerIn: parent
                    text: "Drag or move glasses to look around • Double-click a video to play • R to recenter"
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font.pixelSize: 12
                }
            }
        }
    }

    Component {
        id: playerView
        Vr360VideoPlayer {
            objectName: "inlinePlayer"
            controller: view.screen.controller
            viewport: view.screen.theaterMode ? theaterViewport : null
            hud: hudComponent
        }
    }

    Component {
        id: theaterViewport
        VrTheaterView {
            controller: view.screen.controller
            brightness: view.screen.theaterBrightness
        }
    }

    Component {
        id: hudComponent
        VrVideoHud {
            controller: view.screen.controller
            title: view.screen.playerTitle
            isFullScreen: view.screen.fullScreen
            statusChip: statusChipComponent
            qualityLabel: view.screen.qualityLabel
            qualityAvailable: view.screen.remotePlaying
            theaterMode: view.screen.theaterMode
            theaterBrightness: view.screen.theaterBrightness
            onBack: view.screen.exitPlayer()
            onToggleFullScreen: view.screen.toggleFullScreen()
            onRecenter: view.screen.recenter()
            onFormatChanged: view.screen.saveProgress()
            onQualitySelected: label => view.screen.selectQuality(label)
            onToggleTheater: view.screen.toggleTheater()
            onTheaterBrightnessEdited: value => view.screen.setTheaterBrightness(value)
        }
    }

    // ---- the wings ----

    Component {
        id: navWing
        VrLobbyNavWing {
            filter: view.screen.filter
            selectedFolder: view.screen.selectedFolder
            folders: view.screen.folders
            isScanning: view.screen.scanning
            settingsOpen: view.screen.settingsOpen
            showRecenter: view.screen.spatialMode
            isFullScreen: view.screen.fullScreen
            statusChip: statusChipComponent
            onFilterSelected: filter => view.screen.chooseFilter(filter)
            onFolderSelected: folder => view.screen.chooseFolder(folder)
            onAddFolder: folderDialog.open()
            onOpenUrl: view.screen.showOpenUrlDialog()
            onPickFile: fileDialog.open()
            onRefresh: view.screen.refresh()
            onBack: view.leave()
            onOpenSettings: view.screen.openSettings()
            onRecenter: if (view.screen.spatialMode) view.screen.recenter()
            onToggleFullScreen: view.screen.toggleFullScreen()
        }
    }

    Component {
        id: gridWing
        VrLobbyGridWing {
            heading: view.screen.heading
            headerSubtitle: view.screen.headerSubtitle
            entries: view.screen.entries
            selectedId: view.screen.selectedId
            searchText: view.screen.searchText
            showSearch: !view.screen.settingsOpen
            remotePanel: !view.screen.settingsOpen && view.screen.filter === "remoteServer"
                         ? remotePanelComponent : null
            settingsPanel: view.screen.settingsOpen ? settingsPanelComponent : null
            onSearchEdited: text => view.screen.setSearchText(text)
            onEntrySelected: entry => view.screen.selectEntry(entry)
            onEntryPlayed: entry => view.screen.playEntry(entry)
        }
    }

    Component {
        id: detailWing
        VrLobbyDetailWing {
            entry: view.screen.selectedEntry === undefined ? null : view.screen.selectedEntry
            selectedStereo: view.screen.selectedStereo
            selectedCoverage: view.screen.selectedCoverage
            theater: view.screen.theaterMode
            onStereoChosen: stereo => view.screen.setSelectedStereo(stereo)
            onCoverageChosen: coverage => view.screen.setSelectedCoverage(coverage)
            onTheaterChosen: on => view.screen.setTheaterMode(on)
            onPlay: view.screen.playSelected()
        }
    }

    Component {
        id: settingsPanelComponent
        VrLobbySettingsPanel {
            glassesConnected: view.screen.glassesConnected
            calibrated: view.screen.calibrated
            hasImu: view.screen.hasImu
            calibrating: view.screen.calibrating
            calibrationProgress: view.screen.calibrationProgress
            fov: view.screen.fov
            distance: view.screen.distance
            swapAxes: view.screen.swapAxes
            invertPitch: view.screen.invertPitch
            invertYaw: view.screen.invertYaw
            spatialMode: view.screen.spatialMode
            onStartCalibration: view.screen.startCalibration()
            onStopCalibration: view.screen.stopCalibration()
            onResetCalibration: view.screen.resetCalibration()
            onFovEdited: value => view.screen.setFov(value)
            onDistanceEdited: value => view.screen.setDistance(value)
            onSwapAxesEdited: on => view.screen.setSwapAxes(on)
            onInvertPitchEdited: on => view.screen.setInvertPitch(on)
            onInvertYawEdited: on => view.screen.setInvertYaw(on)
            onRecenter: view.screen.recenter()
        }
    }

    Component {
        id: remotePanelComponent
        Item {
            objectName: "remotePanel"

            ColumnLayout {
                anchors.fill: parent
                spacing: 10
                visible: view.screen.remoteBrowserShown

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    ListView {
                        objectName: "serverChips"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 36
                        orientation: ListView.Horizontal
                        spacing: 8
                        clip: true
                        model: view.screen.servers
                        delegate: LobbyChoicePill {
                            required property var modelData
                            width: Math.max(96, implicitWidth)
                            implicitWidth: chipText.implicitWidth + 28
                            height: 36
                            label: modelData.name
                            selected: modelData.id === view.screen.selectedServerId
                            onTapped: view.screen.selectServer(modelData.id)
                            TextMetrics { id: chipText; text: modelData.name; font.pixelSize: 13 }
                        }
                    }
                    LobbyCompactButton {
                        objectName: "manageServers"
                        Layout.preferredWidth: 104
                        icon: "\u2699"
                        label: "Manage"
                        onTapped: view.screen.showServerDialog()
                    }
                }

                RemoteMediaBrowser {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    model: view.screen.browser
                }
            }

            Column {
                objectName: "remoteNotice"
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 420)
                spacing: 14
                visible: !view.screen.remoteBrowserShown

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u{1F5A5}"
                    font.pixelSize: 44
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                LobbyNotice {
                    width: parent.width
                    title: "No remote servers configured"
                    detail: ""
                }
                LobbyActionButton {
                    objectName: "addServer"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 280
                    icon: "+"
                    label: "Add Jellyfin / Remote Server"
                    onTapped: view.screen.showServerDialog()
                }
            }
        }
    }

    Component {
        id: statusChipComponent
        Rectangle {
            objectName: "glassesStatusChip"
            implicitWidth: chipRow.implicitWidth + 20
            implicitHeight: 24
            width: implicitWidth
            height: implicitHeight
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.08)
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: view.screen ? view.screen.statusColor : "grey"
                }
                Text {
                    text: view.screen ? view.screen.statusText : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 11
                }
            }
        }
    }

    // ---- dialogs ----

    FileDialog {
        id: fileDialog
        title: "Select VR Video"
        nameFilters: view.ready ? view.screen.videoFileFilters : []
        onAccepted: view.screen.playFile(selectedFile)
    }

    FolderDialog {
        id: folderDialog
        title: "Select VR Video Folder"
        onAccepted: view.screen.addFolder(selectedFolder)
    }

    Popup {
        id: urlPopup
        objectName: "openUrlPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(560, view.width - 32)
        height: Math.min(680, view.height - 32)
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        background: null
        onClosed: if (view.ready) view.screen.closeOpenUrlDialog()
        Loader {
            anchors.fill: parent
            active: view.ready && view.screen.openUrlDialog !== null
            sourceComponent: OpenUrlDialog { controller: view.screen.openUrlDialog }
        }
    }

    Popup {
        id: serverPopup
        objectName: "serverPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(520, view.width - 32)
        height: Math.min(680, view.height - 32)
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        background: null
        onClosed: if (view.ready) view.screen.closeServerDialog()
        Loader {
            anchors.fill: parent
            active: view.ready && view.screen.serverDialog !== null
            sourceComponent: RemoteServerDialog {
                controller: view.screen.serverDialog
                onClosed: view.screen.closeServerDialog()
            }
        }
    }

    Connections {
        target: view.screen
        function onDialogsChanged() {
            if (view.screen.openUrlDialog !== null) urlPopup.open(); else urlPopup.close()
            if (view.screen.serverDialog !== null) serverPopup.open(); else serverPopup.close()
            if (!urlPopup.opened && !serverPopup.opened) view.forceActiveFocus()
        }
    }
}
