import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// The header button with the global shortcut of the app mover, and its choice dialog with the
// recorder.
Button {
    id: button
    objectName: "appMoverShortcutButton"

    property AppMoverShortcutController shortcut: AppMoverShortcutController {}

    flat: true
    font.capitalization: Font.MixedCase
    text: "\u2328  " + shortcut.buttonText
    opacity: shortcut.bound ? 1 : 0.6
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.text: shortcut.tooltip
    ToolTip.delay: 400
    onClicked: {
        button.shortcut.beginChoice()
        choice.result = ""
        choice.open()
    }

    Popup {
        id: choice
        property string result: ""
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 400
        modal: true
        closePolicy: Popup.CloseOnPressOutside
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
        onOpened: {
            recorder.given = button.shortcut.openedWith
            recorderArea.forceActiveFocus()
        }
        onClosed: button.shortcut.finishChoice(result, result === "set" ? recorder.pending : undefined)
        function finish(action) { result = action; close() }
        HotkeyRecorder { id: recorder }
        background: Rectangle { radius: 14; color: "#2A1B4D"; border.color: Qt.rgba(1, 1, 1, 0.2) }

        ColumnLayout {
            anchors.fill: parent
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                Label { text: "\u2328"; textFormat: Text.PlainText }
                Label { Layout.fillWidth: true; text: "Set Global Shortcut"; textFormat: Text.PlainText; font.bold: true }
                ToolButton { text: "\u2715"; onClicked: choice.finish("") }
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "Press the keys you want to use to open this menu on any active display (e.g. Alt + B or Ctrl + Shift + M):"
            }
            Rectangle {
                id: recorderArea
                objectName: "hotKeyRecorder"
                Layout.fillWidth: true
                implicitHeight: 56
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.2)
                border.color: activeFocus ? AppColors.violet300 : Qt.rgba(1, 1, 1, 0.25)
                focus: true
                Keys.onPressed: function(event) {
                    event.accepted = recorder.keyPressed(event.nativeScanCode, event.key, event.modifiers)
                }
                Keys.onReleased: function(event) { recorder.keyReleased(event.nativeScanCode, event.key) }
                Label {
                    anchors.centerIn: parent
                    text: recorder.hasPending ? recorder.caps.join(" + ") : "\u2026"
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.bold: true
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Button {
                    visible: button.shortcut.canRemove
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "Remove"
                    onClicked: choice.finish("remove")
                }
                Item { Layout.fillWidth: true }
                Button {
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "Cancel"
                    onClicked: choice.finish("")
                }
                PrimaryButton {
                    enabled: recorder.hasPending
                    text: "Save Shortcut"
                    onClicked: choice.finish("set")
                }
            }
        }
    }
}
