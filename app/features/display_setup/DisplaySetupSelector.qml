import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The saved setup to launch: none (tap to pick one) or the picked one with a button to clear it.
Rectangle {
    id: selector
    objectName: "displaySetupSelector"

    required property var controller

    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: controller.hasSavedSetup ? Qt.rgba(0.72, 0.61, 1, 0.3) : Qt.rgba(0.5, 0.5, 0.5, 0.25)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        // The texts take the spare width, so the button keeps to the right edge.
        ColumnLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: selector.controller.hasSavedSetup ? selector.controller.savedSetupTitle
                                                        : S.current.arNoDisplaySetup
                textFormat: Text.PlainText
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                text: selector.controller.hasSavedSetup ? selector.controller.savedSetupCount
                                                        : S.current.arSelectSavedSetup
                textFormat: Text.PlainText
                opacity: 0.75
            }
        }
        BarIconButton {
            objectName: "setupSelectorButton"
            glyph: selector.controller.hasSavedSetup ? "\u2716" : "\u203A"
            iconColor: selector.controller.hasSavedSetup ? AppColors.error : "white"
            onClicked: if (selector.controller.hasSavedSetup) selector.controller.selectSetup(undefined)
        }
    }
    TapHandler {
        enabled: !selector.controller.hasSavedSetup
        onTapped: selector.controller.chooseSavedSetup()
    }
}
