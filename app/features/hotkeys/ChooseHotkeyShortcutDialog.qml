import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The shortcut dialog: records a key combination for one action, or removes the current one.
// `finished` comes once per opening: ("set", binding), ("remove", undefined) or ("", undefined).
Dialog {
    id: dialog

    property string actionTitle: ""
    /// The binding it opens with (a KeyBinding), or undefined.
    property var binding: undefined

    signal finished(string word, var result)

    property bool answered: false

    function finish(word, result) {
        if (answered)
            return
        answered = true
        dialog.finished(word, result)
        dialog.close()
    }

    modal: true
    // Drawn flat: the raised background is a shader effect the software renderer leaves out.
    background: Rectangle {
        radius: 14
        color: "#2A2540"
        border.color: AppColors.violet30050
        border.width: 1
    }
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(480, parent ? parent.width - 40 : 480)
    // Escape is a key to record like any other; only a click outside dismisses.
    closePolicy: Popup.CloseOnPressOutside

    onAboutToShow: {
        answered = false
        recorder.given = dialog.binding
        area.forceActiveFocus()
    }
    onClosed: finish("", undefined)

    HotkeyRecorder { id: recorder }

    header: Label {
        text: dialog.actionTitle
        textFormat: Text.PlainText
        padding: 24
        bottomPadding: 0
        font.pixelSize: 20
        font.weight: Font.DemiBold
        elide: Label.ElideRight
    }

    contentItem: ColumnLayout {
        spacing: 14
        Label {
            text: S.current.hotkeyPressKeys
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        FocusScope {
            id: area
            objectName: "recordingArea"
            focus: true
            Layout.fillWidth: true
            Layout.preferredHeight: 72
            Keys.onPressed: event => { event.accepted = recorder.keyPressed(event.nativeScanCode, event.key, event.modifiers) }
            Keys.onReleased: event => {
                recorder.keyReleased(event.nativeScanCode, event.key)
                event.accepted = false
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: "#221E33"
                border.color: area.activeFocus ? AppColors.violet300 : AppColors.violet30050
                border.width: area.activeFocus ? 2 : 1
            }
            KeyCaps {
                objectName: "pendingCaps"
                anchors.centerIn: parent
                keys: recorder.caps
            }
            MouseArea {
                anchors.fill: parent
                onClicked: area.forceActiveFocus()
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: Item {}
        Button {
            objectName: "okButton"
            text: S.current.actionOk
            flat: true
            onClicked: recorder.hasPending ? dialog.finish("set", recorder.pending)
                                           : dialog.finish("", undefined)
        }
        Button {
            objectName: "cancelButton"
            text: S.current.actionCancel
            flat: true
            onClicked: dialog.finish("", undefined)
        }
        Button {
            objectName: "removeButton"
            text: S.current.actionRemove
            flat: true
            onClicked: dialog.finish("remove", undefined)
        }
    }
}
