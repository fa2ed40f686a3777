import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// The inline player's controls over the video: title and format on top, ±10 s and play in the
// middle, the seek bar and every playback and format control at the bottom. Shown on mouse
// movement, faded out 4 s after the last use while playing, toggled by a tap. Fixed English
// texts; the keys are the lobby's, the tooltips only name them.
Item {
    id: hud

    property Vr360PlayerController controller
    property string title: ""
    property bool isFullScreen: false
    property Component statusChip: null
    // The quality pill shows only for remote videos, when the lobby gives a label.
    property string qualityLabel: ""
    property bool qualityAvailable: false
    property bool theaterMode: false
    property real theaterBrightness: 0.5
    readonly property alias rules: hudState

    signal back()
    signal toggleFullScreen()
    signal recenter()
    signal formatChanged()
    signal qualitySelected(string label)
    signal toggleTheater()
    signal theaterBrightnessEdited(real value)

    objectName: "vrVideoHud"

    VrVideoHudState {
        id: hudState
        controller: hud.controller
        onFormatChanged: hud.formatChanged()
    }

    // Taps that no control takes toggle the HUD; any movement reveals it. Handlers rather than a
    // mouse area, so that drags still reach the player below, which turns the view with them.
    HoverHandler {
        onPointChanged: hudState.revealHud()
    }
    TapHandler {
        onTapped: hudState.toggleHudVisibility()
    }

    Item {
        id: layer
        anchors.fill: parent
        opacity: hudState.shown ? 1 : 0
        enabled: hudState.shown
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.Linear } }

        // Top bar on a shade that darkens towards the top edge.
        Rectangle {
            id: topBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 72
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.7) }
                GradientStop { position: 1; color: "transparent" }
            }
            RowLayout {
                anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                spacing: 12
                HudIconButton {
                    symbol: "←"
                    tooltip: "Back to Library (Esc)"
                    onPressed: hud.back()
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: hud.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: "white"
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    Text {
                        text: hudState.formatLine
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 12
                    }
                }
                Loader { sourceComponent: hud.statusChip }
                HudIconButton {
                    symbol: "◎"
                    tooltip: "Recenter View (R)"
                    onPressed: { hud.recenter(); hudState.revealHud(); }
                }
            }
        }

        // Centre: the spinner while buffering, else -10 s, play and +10 s.
        Rectangle {
            anchors.centerIn: parent
            visible: hud.controller !== null && hud.controller.isBuffering
            width: 72; height: 72; radius: 16
            color: Qt.rgba(0, 0, 0, 0.55)
            BusyIndicator { anchors.centerIn: parent; running: parent.visible }
        }
        Row {
            anchors.centerIn: parent
            spacing: 24
            visible: hud.controller === null || !hud.controller.isBuffering
            Repeater {
                model: [{ label: "-10s", delta: -10000 }, { label: "", delta: 0 }, { label: "+10s", delta: 10000 }]
                delegate: Rectangle {
                    required property var modelData
                    readonly property bool isPlay: modelData.delta === 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: isPlay ? 72 : 52
                    height: width
                    radius: width / 2
                    color: isPlay ? "#7c4dff" : Qt.rgba(0, 0, 0, 0.55)
                    border.color: isPlay ? "#b39dff" : "transparent"
                    Column {
                        anchors.centerIn: parent
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: isPlay ? (hud.controller && hud.controller.isPlaying ? "❚❚" : "▶")
                                         : (modelData.delta < 0 ? "↺" : "↻")
                            color: "white"
                            font.pixelSize: isPlay ? 28 : 18
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: !isPlay
                            text: modelData.label
                            color: "white"
                            font.pixelSize: 9
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: isPlay ? hudState.togglePlay() : hudState.seekRelative(modelData.delta)
                    }
                }
            }
        }

        // Bottom bar: at most 640 wide, 20 from the edges.
        Rectangle {
            id: bottomBar
            objectName: "hudBottomBar"
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 20 }
            width: Math.min(640, parent.width - 40)
            height: bottomColumn.implicitHeight + 20
            radius: 16
            color: Qt.rgba(0.05, 0.05, 0.08, 0.78)

            ColumnLayout {
                id: bottomColumn
                anchors { fill: parent; margins: 10 }
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        Layout.preferredWidth: 56
                        text: hudState.elapsedText
                        color: "white"
                        font.pixelSize: 12
                    }
                    Slider {
                        id: seek
                        objectName: "hudSeekSlider"
                        Layout.fillWidth: true
                        from: 0; to: 1
                        value: hudState.sliderValue
                        onPressedChanged: pressed ? hudState.scrubStarted(value) : hudState.scrubEnded(value)
                        onMoved: hudState.scrubMoved(value)
                    }
                    Text {
                        Layout.preferredWidth: 56
                        horizontalAlignment: Text.AlignRight
                        text: hudState.totalText
                        color: "white"
                        font.pixelSize: 12
                    }
                }
                Flickable {
                    objectName: "hudControlsRow"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    contentWidth: Math.max(width, controls.implicitWidth)
                    clip: true
                    flickableDirection: Flickable.HorizontalFlick
                    RowLayout {
                        id: controls
                        width: Math.max(parent.width, implicitWidth)
                        height: 40
                        spacing: 6
                        HudIconButton {
                            symbol: hud.controller && hud.controller.isPlaying ? "❚❚" : "▶"
                            tooltip: hud.controller && hud.controller.isPlaying ? "Pause (Space)" : "Play (Space)"
                            onPressed: hudState.togglePlay()
                        }
                        HudIconButton { symbol: "«"; tooltip: "Rewind 10s (←)"; onPressed: hudState.seekRelative(-10000) }
                        HudIconButton { symbol: "»"; tooltip: "Forward 10s (→)"; onPressed: hudState.seekRelative(10000) }
                        HudIconButton {
                            symbol: hudState.muteIcon === "muted" ? "🔇" : hudState.muteIcon === "low" ? "🔉" : "🔊"
                            tooltip: hudState.muteTooltip
                            onPressed: hudState.toggleMute()
                        }
                        // Compact: the style's slider is taller than the row and would push
                        // the row's content down past its clipped edge.
                        Slider {
                            Layout.preferredWidth: 72
                            Layout.preferredHeight: 36
                            from: 0; to: 1
                            value: hud.controller ? Math.max(0, Math.min(1, hud.controller.volume)) : 1
                            onMoved: hudState.volumeDragged(value)
                        }
                        Text {
                            visible: hud.theaterMode
                            text: "☀"
                            color: "white"
                            font.pixelSize: 16
                            ToolTip.text: "Theater Brightness"
                        }
                        Slider {
                            objectName: "hudBrightnessSlider"
                            visible: hud.theaterMode
                            Layout.preferredWidth: 72
                            Layout.preferredHeight: 36
                            from: 0; to: 1
                            value: Math.max(0, Math.min(1, hud.theaterBrightness))
                            onMoved: { hud.theaterBrightnessEdited(value); hudState.revealHud(); }
                        }
                        Item { Layout.fillWidth: true }
                        Row {
                            spacing: 8
                            HudPill {
                                id: speedPill
                                label: hudState.speedText
                                highlighted: hudState.speedHighlighted
                                tooltip: "Playback Speed"
                                onTapped: speedMenu.popup(speedPill, 0, 0)
                                Menu {
                                    id: speedMenu
                                    Repeater {
                                        model: [0.5, 0.75, 1.0, 1.25, 1.5, 2.0]
                                        delegate: MenuItem {
                                            required property var modelData
                                            text: hudState.speedLabel(modelData)
                                            font.bold: hudState.isCurrentSpeed(modelData)
                                            palette.windowText: hudState.isCurrentSpeed(modelData) ? "#b39dff" : "white"
                                            onTriggered: hudState.setSpeed(modelData)
                                        }
                                    }
                                }
                            }
                            HudPill {
                                id: qualityPill
                                objectName: "hudQualityPill"
                                visible: hud.qualityAvailable && hud.qualityLabel !== ""
                                label: hud.qualityLabel
                                highlighted: hud.qualityLabel !== "Original"
                                tooltip: "Stream Quality"
                                onTapped: qualityMenu.popup(qualityPill, 0, 0)
                                Menu {
                                    id: qualityMenu
                                    Repeater {
                                        model: ["Original", "1080p", "720p", "480p"]
                                        delegate: MenuItem {
                                            required property var modelData
                                            text: modelData
                                            onTriggered: { hud.qualitySelected(modelData); hudState.revealHud(); }
                                        }
                                    }
                                }
                            }
                            HudPill {
                                label: "Theater"
                                highlighted: hud.theaterMode
                                onTapped: { hud.toggleTheater(); hudState.revealHud(); }
                            }
                            HudPill {
                                objectName: "hudProjectionPill"
                                visible: !hud.theaterMode
                                label: hudState.projectionPill
                                highlighted: hud.controller !== null && hud.controller.coverage !== 0
                                onTapped: hudState.cycleProjection()
                            }
                            HudPill {
                                label: hudState.stereoPill
                                highlighted: hudState.stereoPill === "SBS 3D"
                                onTapped: hudState.toggleStereo()
                            }
                            HudIconButton {
                                symbol: "👓"
                                tooltip: "Dual-Eye Cardboard Split"
                                highlighted: hud.controller !== null && hud.controller.vrDisplayMode === 1
                                onPressed: hudState.toggleDisplayMode()
                            }
                            HudIconButton {
                                objectName: "hudFullScreenButton"
                                symbol: hud.isFullScreen ? "⤡" : "⤢"
                                tooltip: hud.isFullScreen ? "Exit Desktop Fullscreen (F)" : "Desktop Fullscreen (F)"
                                onPressed: { hud.toggleFullScreen(); hudState.revealHud(); }
                            }
                        }
                    }
                }
            }
        }
    }
}
