import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// The lobby's detail panel: the selected entry's preview, title and details, its stereo layout,
// its projection or the theater, and "Play in VR". Choosing a projection leaves the theater.
VrSpatialPanel {
    id: wing

    property var entry: null
    property int selectedStereo: 0
    property int selectedCoverage: 0
    property bool theater: false

    signal stereoChosen(int stereo)
    signal coverageChosen(int coverage)
    signal theaterChosen(bool on)
    signal play()

    readonly property string infoLine: entry ? [entry.subtitle || "", entry.formattedSize || ""]
                                                   .filter(part => part !== "").join(" • ")
                                             : ""

    margin: 16

    component Heading: Text {
        Layout.topMargin: 8
        color: Qt.rgba(1, 1, 1, 0.45)
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 1.4
    }

    LobbyNotice {
        objectName: "noSelectionNotice"
        anchors.centerIn: parent
        width: parent.width
        visible: wing.entry === null || wing.entry === undefined
        title: "Select a video"
        detail: "Click any card in the center wall to preview details and configure 3D format."
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: !!wing.entry
        contentHeight: Math.max(details.implicitHeight, height)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: details
            width: scroller.width
            height: scroller.contentHeight
            spacing: 8

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: width * 9 / 16
                LobbyThumbnail {
                    objectName: "detailThumbnail"
                    anchors.fill: parent
                    entry: wing.entry
                    topRadius: 14
                    bottomRadius: 14
                }
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: parent.height * 0.5
                    radius: 14
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.55) }
                    }
                }
                LobbyBadge {
                    objectName: "detailDurationBadge"
                    visible: !!wing.entry && (wing.entry.formattedDuration || "") !== ""
                    anchors { right: parent.right; bottom: parent.bottom; margins: 10 }
                    label: wing.entry ? wing.entry.formattedDuration || "" : ""
                }
            }

            Text {
                objectName: "detailTitle"
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: wing.entry ? wing.entry.title || "" : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                color: "white"
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            Text {
                objectName: "detailInfo"
                Layout.fillWidth: true
                visible: text !== ""
                text: wing.infoLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: 12
            }

            Heading { text: "STEREO LAYOUT" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                LobbyChoicePill {
                    objectName: "stereoPill_mono"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Mono"
                    selected: wing.selectedStereo === 0
                    onTapped: wing.stereoChosen(0)
                }
                LobbyChoicePill {
                    objectName: "stereoPill_sbs"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "3D SBS"
                    selected: wing.selectedStereo === 2
                    onTapped: wing.stereoChosen(2)
                }
            }

            Heading { text: "PROJECTION" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [{ label: "360°", coverage: 0 }, { label: "180°", coverage: 1 },
                            { label: "Flat", coverage: 2 }]
                    delegate: LobbyChoicePill {
                        required property var modelData
                        objectName: "coveragePill_" + modelData.coverage
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: modelData.label
                        selected: !wing.theater && wing.selectedCoverage === modelData.coverage
                        onTapped: {
                            wing.theaterChosen(false)
                            wing.coverageChosen(modelData.coverage)
                        }
                    }
                }
            }
            LobbyChoicePill {
                objectName: "theaterPill"
                Layout.fillWidth: true
                icon: "\u{1F3AC}"
                label: "3D Cinema Theater"
                selected: wing.theater
                onTapped: wing.theaterChosen(!wing.theater)
            }

            Item { Layout.fillHeight: true; Layout.minimumHeight: 8 }

            Rectangle {
                id: playButton
                objectName: "playButton"
                Layout.fillWidth: true
                implicitHeight: 46
                radius: 13
                color: playArea.pressed ? Qt.darker(VrLobbyPanelRules.accent, 1.2)
                     : playArea.containsMouse ? Qt.lighter(VrLobbyPanelRules.accent, 1.1)
                     : VrLobbyPanelRules.accent
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "▶"
                        color: "white"
                        font.pixelSize: 15
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Play in VR"
                        color: "white"
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                }
                MouseArea {
                    id: playArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: wing.play()
                }
            }
        }
    }
}
