import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The monitors to choose the glasses' desktop from; `selected` carries the chosen monitor's id.
RectangleCard {
    id: card
    objectName: "DisplaySelectionCard"

    signal selected(var monitorId)
    readonly property alias controller: choice

    cardColor: Qt.rgba(1, 1, 1, 0.05)

    DisplaySelectionController { id: choice }

    RowLayout {
        Layout.fillWidth: true
        BarIconButton {
            objectName: "refreshMonitorsButton"
            glyph: "\u21BB"
            iconColor: "white"
            onClicked: choice.refresh()
        }
        ColumnLayout {
            Layout.fillWidth: true
            Label {
                text: S.current.arChooseDesktopTitle
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                text: S.current.arChooseDesktopHint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                opacity: 0.75
            }
        }
    }
    Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(1, 1, 1, 0.2) }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: choice.monitors.length === 0
        running: visible
    }
    Repeater {
        model: choice.monitors
        ItemDelegate {
            objectName: "monitorRow"
            Layout.fillWidth: true
            onClicked: card.selected(modelData.id)
            contentItem: RowLayout {
                spacing: 12
                Label {
                    Layout.preferredWidth: 32
                    Layout.maximumWidth: 32
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.isPrimary ? "\uD83D\uDDA5" : "\u25AD"
                    font.pixelSize: 22
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "monitorName"
                        Layout.fillWidth: true
                        text: modelData.friendlyName
                        textFormat: Text.PlainText
                        font.bold: true
                    }
                    Label { Layout.fillWidth: true; text: modelData.subtitle; textFormat: Text.PlainText; opacity: 0.75 }
                }
                Rectangle {
                    visible: modelData.isPrimary
                    radius: 8
                    color: AppColors.violet300
                    implicitWidth: badge.implicitWidth + 16
                    implicitHeight: badge.implicitHeight + 6
                    Label {
                        id: badge
                        anchors.centerIn: parent
                        text: S.current.arPrimaryDesktop
                        textFormat: Text.PlainText
                        color: "black"
                    }
                }
            }
        }
    }
}
