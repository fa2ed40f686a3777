import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The play-mode controls page: the working copy of the bindings, edited list by list in a key
// sheet or a mouse sheet; Save hands it to the browser, leaving otherwise changes nothing.
Popup {
    id: page
    objectName: "webxrBindingsEditor"

    required property WebxrBrowserState browser

    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    modal: true
    padding: 0
    Material.background: "#1c1830"

    WebxrBindingsEditorModel { id: editor }
    onAboutToShow: editor.open(browser.bindingsJson())

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ToolBar {
            Layout.fillWidth: true
            RowLayout {
                anchors.fill: parent
                ToolButton { text: "\u2190"; onClicked: page.close() }
                Label {
                    Layout.fillWidth: true
                    text: S.current.webxrPlayModeControls
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.bold: true
                }
                Button { flat: true; font.capitalization: Font.MixedCase; text: S.current.actionReset; onClicked: editor.reset() }
                Button {
                    objectName: "saveBindingsButton"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: S.current.actionSave
                    onClicked: { page.browser.adoptBindings(editor.result()); page.close() }
                }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ColumnLayout {
                width: parent.width
                spacing: 6

                Label {
                    Layout.margins: 12
                    text: S.current.webxrBindingsSectionMouse
                    textFormat: Text.PlainText
                    font.bold: true
                }
                Pane {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    background: Rectangle { radius: 8; color: "#2b2540" }
                    ColumnLayout {
                        width: parent.width
                        Repeater {
                            model: editor.mouseAxisInstructions
                            Label {
                                Layout.fillWidth: true
                                text: "\u2022 " + modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
                Repeater {
                    model: editor.sections
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.margins: 12
                            text: modelData.title
                            textFormat: Text.PlainText
                            font.bold: true
                        }
                        Label {
                            Layout.fillWidth: true
                            Layout.leftMargin: 12
                            Layout.rightMargin: 12
                            visible: modelData.help !== ""
                            text: modelData.help
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            opacity: 0.75
                        }
                        Repeater {
                            model: modelData.rows
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                readonly property var row: modelData
                                ItemDelegate {
                                    Layout.fillWidth: true
                                    visible: row.kind === "keys"
                                    text: row.label + "\n" + (row.keys || "")
                                    onClicked: { editor.openKeySheet(row.keysField, row.label); keySheet.open() }
                                }
                                Label {
                                    Layout.leftMargin: 16
                                    visible: row.kind === "action"
                                    text: row.label
                                    textFormat: Text.PlainText
                                    font.weight: Font.Medium
                                }
                                ItemDelegate {
                                    Layout.fillWidth: true
                                    visible: row.kind === "action" && row.keysField !== undefined
                                    text: S.current.webxrBindingKeyboard + "\n" + (row.keys || "")
                                    onClicked: {
                                        editor.openKeySheet(row.keysField, S.current.format("webxrBindingEditKeyboard", row.label))
                                        keySheet.open()
                                    }
                                }
                                ItemDelegate {
                                    Layout.fillWidth: true
                                    visible: row.kind === "action"
                                    text: S.current.webxrBindingMouse + "\n" + (row.buttons || "")
                                    onClicked: {
                                        editor.openMouseSheet(row.buttonsField, S.current.format("webxrBindingEditMouse", row.label))
                                        mouseSheet.open()
                                    }
                                }
                            }
                        }
                    }
                }
                Item { implicitHeight: 24 }
            }
        }
    }

    Drawer {
        id: keySheet
        objectName: "keySheet"
        // Escape is a key like any other here: it changes nothing and does not close the sheet.
        closePolicy: Popup.CloseOnPressOutside
        edge: Qt.BottomEdge
        width: page.width
        height: Math.min(page.height * 0.6, 320)
        Material.background: "#241f36"
        onOpened: capture.forceActiveFocus()
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
            Label { text: editor.sheetTitle; textFormat: Text.PlainText; font.bold: true }
            Label { text: S.current.webxrBindingPressKeyHint; textFormat: Text.PlainText; opacity: 0.8 }
            Label {
                visible: editor.sheetError !== ""
                text: editor.sheetError
                textFormat: Text.PlainText
                color: "#ef5350"
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: editor.sheetKeys
                    Button { text: modelData; onClicked: editor.removeKeyAt(index) }
                }
                Button {
                    visible: editor.sheetCanAdd
                    flat: true
                    text: S.current.webxrBindingAddKey
                    onClicked: capture.forceActiveFocus()
                }
            }
            Item {
                id: capture
                Layout.fillWidth: true
                Layout.fillHeight: true
                focus: true
                Keys.onPressed: (event) => {
                    event.accepted = true
                    if (!event.isAutoRepeat) editor.keyDown(event.key, event.nativeVirtualKey)
                }
            }
            Button {
                Layout.alignment: Qt.AlignRight
                text: S.current.actionDone
                onClicked: { editor.applySheet(); keySheet.close() }
            }
        }
    }

    Drawer {
        id: mouseSheet
        objectName: "mouseSheet"
        edge: Qt.BottomEdge
        width: page.width
        height: 220
        Material.background: "#241f36"
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
            Label { text: editor.sheetTitle; textFormat: Text.PlainText; font.bold: true }
            Label {
                text: S.current.format("webxrBindingAssignButtonsHint", 2)
                textFormat: Text.PlainText
                opacity: 0.8
            }
            Row {
                spacing: 8
                Repeater {
                    model: [0, 1, 2]
                    Button {
                        checkable: true
                        checked: editor.sheetButtons.indexOf(modelData) >= 0
                        text: editor.buttonLabel(modelData)
                        onClicked: editor.toggleButton(modelData)
                    }
                }
            }
            Button {
                Layout.alignment: Qt.AlignRight
                text: S.current.actionDone
                onClicked: { editor.applySheet(); mouseSheet.close() }
            }
        }
    }
}
