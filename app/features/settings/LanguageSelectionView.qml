import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// The language screen: "System" or one of the seven languages; a choice takes effect at once and
// closes the screen, the back arrow closes it without change.
Page {
    id: page

    signal closed()

    function close() {
        if (page.StackView.view)
            page.StackView.view.pop()
        page.closed()
    }

    LanguageSelectionController {
        id: controller
        onCloseRequested: page.close()
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: "\u2190"
                font.pixelSize: 20
                onClicked: page.close()
            }
            Label {
                text: S.current.i18nChooseLanguage
                textFormat: Text.PlainText
                font.pixelSize: 20
                elide: Label.ElideRight
                Layout.fillWidth: true
            }
        }
    }

    component ChoiceTile: ItemDelegate {
        id: tile
        property string subtitle: ""
        property string badge: ""
        property bool checkedChoice: false
        width: ListView.view ? ListView.view.width : parent.width
        contentItem: RowLayout {
            spacing: 12
            Rectangle {
                objectName: "languageBadge"
                visible: tile.badge !== ""
                implicitWidth: 36
                implicitHeight: 24
                radius: 4
                color: "transparent"
                border.width: 1
                border.color: badgeText.color
                Label {
                    id: badgeText
                    anchors.centerIn: parent
                    text: tile.badge
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.bold: true
                }
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    text: tile.text
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    Layout.fillWidth: true
                }
                Label {
                    visible: tile.subtitle !== ""
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    opacity: 0.7
                    Layout.fillWidth: true
                }
            }
            Label {
                objectName: "checkMark"
                visible: tile.checkedChoice
                text: "\u2713"
                font.pixelSize: 20
                color: page.palette.highlight
            }
        }
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        header: Column {
            width: list.width
            Label {
                objectName: "aiNote"
                width: parent.width
                padding: 16
                text: S.current.i18nAiGeneratedNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                opacity: 0.8
            }
            ChoiceTile {
                objectName: "systemTile"
                width: parent.width
                text: S.current.settingsSystemLanguage
                checkedChoice: controller.systemChecked
                onClicked: controller.select("")
            }
            MenuSeparator { width: parent.width }
        }
        model: controller.languages
        delegate: ChoiceTile {
            objectName: "languageTile_" + modelData.code
            text: modelData.title
            badge: modelData.badge
            subtitle: modelData.subtitle
            checkedChoice: modelData.checked
            onClicked: controller.select(modelData.code)
        }
    }
}
