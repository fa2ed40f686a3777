import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The hot-key management screen: one card per action with its combination; a click opens the
// shortcut dialog for it. The hot keys are off while the dialog is open.
SettingsPage {
    id: page
    objectName: "ManageHotkey"
    pageTitle: S.current.settingsManageHotkeys

    ManageHotkeyController { id: controller }

    property int editedAction: -1

    function edit(index) {
        page.editedAction = index
        shortcutDialog.actionTitle = controller.titleOf(index)
        shortcutDialog.binding = controller.bindingOf(index)
        shortcutDialog.open()
        controller.dialogOpened()
    }

    ChooseHotkeyShortcutDialog {
        id: shortcutDialog
        objectName: "shortcutDialog"
        parent: Overlay.overlay
        onFinished: (word, result) => controller.dialogClosed(page.editedAction, word, result)
    }

    Repeater {
        model: controller.cards
        delegate: ItemDelegate {
            required property var modelData
            objectName: "hotkeyCard_" + modelData.action
            Layout.fillWidth: true
            implicitHeight: Math.max(72, row.implicitHeight + 20)
            background: Rectangle {
                radius: 10
                color: parent.hovered ? "#342D4D" : "#2A2540"
            }
            onClicked: page.edit(modelData.action)
            contentItem: RowLayout {
                id: row
                spacing: 12
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Label {
                        text: modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        text: modelData.subtitle
                        textFormat: Text.PlainText
                        color: AppColors.violet200
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "builtIn_" + modelData.action
                        visible: modelData.builtIn !== undefined
                        text: modelData.builtIn || ""
                        textFormat: Text.PlainText
                        color: AppColors.violet200
                        font.italic: true
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    // The window manager takes these keys itself: said here, with keys it leaves free.
                    Label {
                        objectName: "note_" + modelData.action
                        visible: modelData.note !== undefined
                        text: modelData.note || ""
                        textFormat: Text.PlainText
                        color: "#FFB74D"
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Button {
                        objectName: "offer_" + modelData.action
                        visible: modelData.offer !== undefined
                        text: modelData.offer ? S.current.format("hotkeyUseInstead", modelData.offer.join(" + ")) : ""
                        flat: true
                        onClicked: controller.takeOffer(modelData.action)
                    }
                }
                KeyCaps {
                    objectName: "caps_" + modelData.action
                    keys: modelData.caps
                }
            }
        }
    }
}
