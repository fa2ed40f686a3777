// The media-server dialog's content: the saved servers with their disconnect buttons, the kind
// chips, the fields of the chosen kind, the error box and the buttons. Its state object does the
// checks and the sign-in.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

Pane {
    id: dialog

    property var controller: null
    signal closed()

    objectName: "remoteServerDialog"
    width: Math.min(520, parent ? parent.width : 520)
    // As tall as the content, within 680 and the window; the buttons stay below what scrolls.
    height: Math.min(680, parent ? parent.height : 680,
                     content.implicitHeight + body.spacing + buttons.implicitHeight
                     + topPadding + bottomPadding)
    padding: 20
    Material.theme: Material.Dark
    // The selected chips and the main button are filled with the accent under white text: the
    // window's pale accent would leave that text unreadable.
    Material.accent: AppColors.violet600
    Material.elevation: 8

    readonly property bool busy: controller !== null && controller.connecting

    ColumnLayout {
        id: body
        anchors.fill: parent
        spacing: 12

        ScrollView {
            id: scroller
            objectName: "contentScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            // A message scrolls the error box into view once the layout has placed it.
            function revealError() {
                const bottom = errorBox.y + errorBox.height
                if (!errorBox.visible || bottom <= contentItem.contentY + contentItem.height)
                    return
                contentItem.contentY = Math.max(0, Math.min(bottom, contentItem.contentHeight)
                                                   - contentItem.height)
            }

            ColumnLayout {
                id: content
                width: scroller.availableWidth
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    Label { text: "\u{1F5A5}"; font.pixelSize: 26 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: "Media Servers"; font.pixelSize: 20; font.bold: true }
                        Label {
                            text: "Stream 180°/360° VR videos from your media server"
                            opacity: 0.7
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                        }
                    }
                    ToolButton {
                        objectName: "closeButton"
                        text: "\u2715"
                        enabled: !dialog.busy
                        onClicked: { dialog.controller.cancel(); dialog.closed() }
                    }
                }

                Label {
                    visible: dialog.controller !== null && dialog.controller.serverRows.length > 0
                    text: "CONNECTED SERVERS"
                    font.pixelSize: 12
                    font.bold: true
                    opacity: 0.6
                }
                Repeater {
                    model: dialog.controller ? dialog.controller.serverRows : []
                    delegate: Frame {
                        required property var modelData
                        Layout.fillWidth: true
                        objectName: "serverRow_" + modelData.id
                        RowLayout {
                            anchors.fill: parent
                            Label { text: "\u{1F5A5}"; font.pixelSize: 20 }
                            ColumnLayout {
                                Layout.fillWidth: true
                                RowLayout {
                                    Label { text: modelData.name; textFormat: Text.PlainText; font.bold: true }
                                    Label {
                                        text: modelData.kind
                                        font.pixelSize: 11
                                        padding: 3
                                        background: Rectangle { color: "#33ffffff"; radius: 4 }
                                    }
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: modelData.detail
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    opacity: 0.7
                                }
                            }
                            ToolButton {
                                text: "\u23CF"
                                enabled: !dialog.busy
                                ToolTip.visible: hovered
                                ToolTip.text: "Disconnect Server"
                                onClicked: dialog.controller.removeServer(modelData.id)
                            }
                        }
                    }
                }

                Label { text: "ADD NEW SERVER"; font.pixelSize: 12; font.bold: true; opacity: 0.6 }
                RowLayout {
                    Repeater {
                        model: ["Jellyfin", "Plex"]
                        delegate: Button {
                            required property string modelData
                            required property int index
                            text: modelData
                            checkable: true
                            checked: dialog.controller !== null && dialog.controller.kindIndex === index
                            enabled: !dialog.busy
                            flat: !checked
                            onClicked: dialog.controller.kindIndex = index
                        }
                    }
                }

                // A labelled field with a hint and a leading icon; a secret one shows "•" for each
                // character until its trailing button shows the text.
                component Field: ColumnLayout {
                    id: fieldRow
                    property alias label: caption.text
                    property alias field: input
                    property string icon: ""
                    property bool secret: false
                    property bool hidden: true
                    Layout.fillWidth: true
                    Label { id: caption; font.pixelSize: 12 }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            visible: fieldRow.icon.length > 0
                            text: fieldRow.icon
                            opacity: 0.7
                        }
                        TextField {
                            id: input
                            Layout.fillWidth: true
                            enabled: !dialog.busy
                            echoMode: fieldRow.secret && fieldRow.hidden ? TextInput.Password
                                                                         : TextInput.Normal
                            passwordCharacter: "\u2022"
                            onAccepted: dialog.controller.submit()
                        }
                        ToolButton {
                            objectName: "showHideButton"
                            visible: fieldRow.secret
                            enabled: !dialog.busy
                            text: fieldRow.hidden ? "\u{1F441}" : "\u{1F648}"
                            ToolTip.visible: hovered
                            ToolTip.text: fieldRow.hidden ? "Show" : "Hide"
                            onClicked: fieldRow.hidden = !fieldRow.hidden
                        }
                    }
                }

                Field {
                    label: "Server URL"
                    icon: "\u{1F310}"
                    field.objectName: "serverUrlField"
                    field.placeholderText: dialog.controller ? dialog.controller.urlHint : ""
                    field.text: dialog.controller ? dialog.controller.serverUrl : ""
                    field.onTextEdited: dialog.controller.serverUrl = field.text
                }
                Field {
                    objectName: "tokenField"
                    visible: dialog.controller !== null && dialog.controller.kindIndex === 1
                    label: "X-Plex-Token"
                    icon: "\u{1F511}"
                    secret: true
                    field.placeholderText: "Your Plex authentication token"
                    field.text: dialog.controller ? dialog.controller.token : ""
                    field.onTextEdited: dialog.controller.token = field.text
                }
                Field {
                    visible: dialog.controller !== null && dialog.controller.kindIndex === 0
                    label: "Username"
                    icon: "\u{1F464}"
                    field.placeholderText: "jellyfin"
                    field.text: dialog.controller ? dialog.controller.username : ""
                    field.onTextEdited: dialog.controller.username = field.text
                }
                Field {
                    objectName: "passwordField"
                    visible: dialog.controller !== null && dialog.controller.kindIndex === 0
                    label: "Password"
                    icon: "\u{1F512}"
                    secret: true
                    field.objectName: "passwordInput"
                    field.placeholderText: "Optional if passwordless"
                    field.text: dialog.controller ? dialog.controller.password : ""
                    field.onTextEdited: dialog.controller.password = field.text
                }

                Frame {
                    id: errorBox
                    objectName: "errorBox"
                    visible: dialog.controller !== null && dialog.controller.errorText.length > 0
                    onVisibleChanged: Qt.callLater(scroller.revealError)
                    onYChanged: Qt.callLater(scroller.revealError)
                    onHeightChanged: Qt.callLater(scroller.revealError)
                    Layout.fillWidth: true
                    background: Rectangle { color: "#40ff5252"; radius: 6 }
                    RowLayout {
                        anchors.fill: parent
                        Label { text: "\u26A0" }
                        Label {
                            Layout.fillWidth: true
                            text: dialog.controller ? dialog.controller.errorText : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        RowLayout {
            id: buttons
            Layout.alignment: Qt.AlignRight
            Button {
                text: "Cancel"
                flat: true
                enabled: !dialog.busy
                onClicked: { dialog.controller.cancel(); dialog.closed() }
            }
            Button {
                id: connectButton
                objectName: "connectButton"
                text: dialog.busy ? "Connecting..." : "Connect"
                highlighted: true
                enabled: !dialog.busy
                onClicked: dialog.controller.submit()
                // The plug, or a small spinner while the sign-in runs.
                contentItem: RowLayout {
                    spacing: 8
                    BusyIndicator {
                        objectName: "connectSpinner"
                        visible: dialog.busy
                        running: visible
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                    }
                    Label {
                        visible: !dialog.busy
                        text: "\u{1F50C}"
                    }
                    Label {
                        text: connectButton.text
                        font.pixelSize: connectButton.font.pixelSize
                        font.weight: Font.Medium
                        // As the style writes the other buttons.
                        font.capitalization: Font.AllUppercase
                        color: connectButton.enabled ? "white" : Qt.rgba(1, 1, 1, 0.5)
                    }
                }
            }
        }
    }
}
