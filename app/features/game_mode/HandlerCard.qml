import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// One pose handler: icon, title (with a documentation link), subtitle, Edit and Start; a tap
// anywhere on the card starts it.
RectangleCardWhite {
    id: card

    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property string docsUrl: ""
    /// Content under the row (the SteamVR card's driver area).
    property alias extra: extraColumn.data

    signal edit()
    signal start()

    implicitHeight: content.implicitHeight + 32

    MouseArea {
        anchors.fill: parent
        onClicked: card.start()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                width: 44; height: 44; radius: 10
                color: Qt.rgba(1, 1, 1, 0.12)
                Label { anchors.centerIn: parent; text: card.icon; font.pixelSize: 22 }
            }
            ColumnLayout {
                spacing: 2
                RowLayout {
                    Label {
                        text: card.title
                        textFormat: Text.PlainText
                        font.pixelSize: 18
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        visible: card.docsUrl !== ""
                        text: "\u2139"
                        onClicked: Qt.openUrlExternally(card.docsUrl)
                    }
                }
                Label {
                    objectName: card.objectName + "Subtitle"
                    text: card.subtitle
                    textFormat: Text.PlainText
                    color: AppColors.violet100
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                text: "\u2699 " + S.current.actionEdit
                flat: true
                ToolTip.visible: hovered
                ToolTip.text: S.current.actionEdit
                onClicked: card.edit()
            }
            PrimaryButton {
                text: "\u25B6 " + S.current.actionStart
                onClicked: card.start()
            }
        }
        ColumnLayout {
            id: extraColumn
            Layout.fillWidth: true
            visible: extraColumn.children.length > 0
        }
    }
}
