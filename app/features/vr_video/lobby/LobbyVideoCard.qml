import QtQuick
import OrvelXr

// A card of the video wall: thumbnail with format and duration badges and the watch progress,
// title and subtitle below. Tap selects, double-tap plays; it grows a little while hovered.
Item {
    id: card

    property var entry: ({})
    property bool selected: false
    readonly property bool hovered: area.containsMouse
    readonly property bool highlighted: selected || hovered
    readonly property bool showsProgress: VrLobbyPanelRules.showsProgress(entry.watchProgress || 0)
    signal tapped()
    signal doubleTapped()

    z: hovered ? 1 : 0
    scale: hovered ? 1.035 : 1
    Behavior on scale { NumberAnimation { duration: 140 } }

    // The glow: red around the selected card, blue around a hovered one.
    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            readonly property real spread: (index + 1) * 2.5
            visible: card.highlighted
            x: -spread
            y: -spread
            width: card.width + 2 * spread
            height: card.height + 2 * spread
            radius: 14 + spread
            color: "transparent"
            border.width: 2.5
            border.color: card.selected ? Qt.rgba(0.9, 0.22, 0.31, 0.3 - index * 0.09)
                                        : Qt.rgba(0.35, 0.55, 1, 0.26 - index * 0.08)
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 14
        color: card.highlighted ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.045)
        border.width: card.selected ? 1.8 : 1.1
        border.color: card.selected ? VrLobbyPanelRules.accent
                                    : card.hovered ? Qt.rgba(1, 1, 1, 0.42) : Qt.rgba(1, 1, 1, 0.1)
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }

        LobbyThumbnail {
            id: thumbnail
            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: texts.top }
            anchors { leftMargin: 1.5; rightMargin: 1.5; topMargin: 1.5; bottomMargin: 8 }
            entry: card.entry
            topRadius: 12.5

            Row {
                anchors { left: parent.left; top: parent.top; margins: 8 }
                spacing: 5
                LobbyBadge {
                    objectName: "sbsBadge"
                    visible: card.entry.stereo === 2
                    label: "3D SBS"
                    tint: VrLobbyPanelRules.stereoBadge
                }
                LobbyBadge {
                    objectName: "coverageBadge"
                    visible: card.entry.coverage === 0 || card.entry.coverage === 1
                    label: card.entry.coverage === 1 ? "180°" : "360°"
                }
            }
            LobbyBadge {
                objectName: "durationBadge"
                visible: (card.entry.formattedDuration || "") !== ""
                anchors { right: parent.right; bottom: parent.bottom; margins: 8 }
                label: card.entry.formattedDuration || ""
            }
            Rectangle {
                objectName: "progressBar"
                visible: card.showsProgress
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 3
                color: Qt.rgba(1, 1, 1, 0.25)
                Rectangle {
                    height: parent.height
                    width: parent.width * Math.min(1, card.entry.watchProgress || 0)
                    color: VrLobbyPanelRules.accent
                }
            }
        }

        Column {
            id: texts
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            anchors { leftMargin: 10; rightMargin: 10; bottomMargin: 9 }
            spacing: 2
            Text {
                width: parent.width
                text: card.entry.title || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "cardSubtitle"
                width: parent.width
                visible: text !== ""
                text: card.entry.subtitle || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: 11
            }
        }
    }

    MouseArea {
        id: area
        objectName: "hoverArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
        onDoubleClicked: card.doubleTapped()
    }
}
