import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The saved display setups; a tap chooses one (the page's result), the red button deletes one.
Item {
    id: page
    objectName: "SavedSetups"

    readonly property alias controller: saved

    SavedSetupsController { id: saved }

    AppContainer {
        anchors.fill: parent
        scrollable: true
        ColumnLayout {
            width: parent.width
            spacing: 12
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: saved.loading
                running: visible
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                visible: !saved.loading && saved.setups.length === 0
                text: S.current.arNoSavedSetups
                textFormat: Text.PlainText
            }
            Repeater {
                model: saved.setups
                Rectangle {
                    objectName: "savedSetupCard"
                    Layout.fillWidth: true
                    implicitHeight: body.implicitHeight + 24
                    radius: 12
                    color: Qt.rgba(1, 1, 1, 0.06)
                    border.color: Qt.rgba(1, 1, 1, 0.2)
                    RowLayout {
                        id: body
                        anchors.fill: parent
                        anchors.margins: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            Label { text: modelData.title; textFormat: Text.PlainText; font.bold: true }
                            Label {
                                visible: modelData.lines.length > 0
                                text: modelData.lines
                                textFormat: Text.PlainText
                                opacity: 0.75
                            }
                        }
                        BarIconButton {
                            glyph: "\u2716"
                            iconColor: AppColors.error
                            onClicked: saved.removeSetup(modelData.name)
                        }
                    }
                    TapHandler { onTapped: AppRouter.pop(saved.choice(modelData.name)) }
                }
            }
        }
    }
}
