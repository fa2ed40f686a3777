import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The mouse handler's sensitivity and direction, checked on Save; closes itself after a save.
Dialog {
    id: dialog
    objectName: "MouseEventHandlerConfigEditDialog"

    property var config: ({ sensitivity: "2000.0", invert: false })
    /// The message for a sensitivity text, or "".
    property var validate: function (text) { return "" }
    /// The sensitivity as typed, once it passes `validate`; the controller makes the record.
    signal saved(string sensitivity, bool invert)

    property bool invert: false
    property string sensitivityError: ""

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, parent ? parent.width - 40 : 520)
    onAboutToShow: {
        invert = config.invert
        sensitivityField.text = config.sensitivity
        sensitivityError = ""
    }

    header: RowLayout {
        Label { text: "\u{1F5B1}"; font.pixelSize: 20; Layout.leftMargin: 20; Layout.topMargin: 16 }
        Label {
            Layout.topMargin: 16
            text: S.current.gameModeMouseHandlerConfigTitle
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        Label { text: S.current.gameModeInversionSettings; textFormat: Text.PlainText; font.bold: true }
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                Label { text: S.current.gameModeInvertMouse; textFormat: Text.PlainText }
                Label {
                    text: S.current.gameModeInvertMouseDesc
                    textFormat: Text.PlainText
                    color: AppColors.violet100
                }
            }
            OnOffSwitch {
                objectName: "invertSwitch"
                checked: dialog.invert
                onToggled: dialog.invert = checked
            }
        }
        Label { text: S.current.gameModeSensitivitySettings; textFormat: Text.PlainText; font.bold: true }
        RowLayout {
            Layout.fillWidth: true
            KInputTextField {
                id: sensitivityField
                objectName: "sensitivityField"
                Layout.fillWidth: true
                label: "\u23F1 " + S.current.gameModeMouseSensitivity
                hint: "2000.0"
            }
            Label { text: S.current.commonUnits; textFormat: Text.PlainText }
        }
        Label {
            visible: dialog.sensitivityError === ""
            text: S.current.gameModeSensitivityHelper
            textFormat: Text.PlainText
            color: AppColors.violet100
        }
        Label {
            objectName: "sensitivityError"
            visible: dialog.sensitivityError !== ""
            text: dialog.sensitivityError
            textFormat: Text.PlainText
            color: "#EF5350"
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: recommended.implicitHeight + 16
            radius: 8
            color: Qt.rgba(0.12, 0.53, 0.9, 0.25)
            Label {
                id: recommended
                anchors.fill: parent
                anchors.margins: 8
                text: "\u2139 " + S.current.gameModeSensitivityRecommended
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
            }
        }
    }

    footer: DialogButtonBox {
        Button { text: S.current.actionCancel; flat: true; onClicked: dialog.close() }
        PrimaryButton {
            objectName: "mouseSave"
            text: S.current.actionSave
            onClicked: {
                dialog.sensitivityError = dialog.validate(sensitivityField.text)
                if (dialog.sensitivityError !== "")
                    return
                dialog.saved(sensitivityField.text, dialog.invert)
                dialog.close()
            }
        }
    }
}
