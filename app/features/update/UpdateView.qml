import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The blocking update page: the only page on the navigator while an update is available. It
// shows the versions, the release notes as plain text, the update's status, and either a
// spinner or the button that starts the update.
AppContainer {
    id: page

    /// The release: {displayVersion, description}.
    property var item: ({})
    /// The update service; the app's own unless a test gives one.
    property var service: InAppUpdateService

    readonly property string displayVersion: item && item.displayVersion ? item.displayVersion : ""
    readonly property string releaseNotes: item && item.description ? item.description : ""
    readonly property bool working: service !== null && service.hasStatus
                                    && (service.statusType === "checkingForUpdate"
                                        || service.statusType === "updateDownloaded")

    objectName: "UpdateView"
    scrollable: true
    bottomAction: Component { ContactUsButton {} }

    ColumnLayout {
        width: parent.width
        spacing: 20

        Item { Layout.preferredHeight: 24 }

        Label {
            objectName: "updatePrompt"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.bold: true
            color: "white"
            text: page.displayVersion.length > 0
                  ? S.current.format("commonUpdatePromptWithVersion", AppService.appVersion,
                                     page.displayVersion)
                  : S.current.format("commonUpdatePromptLatest", AppService.appVersion)
        }

        Label {
            objectName: "releaseNotes"
            visible: page.releaseNotes.length > 0
            Layout.fillWidth: true
            Layout.maximumWidth: 720
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            // The feed's text, never read as markup.
            textFormat: Text.PlainText
            color: AppColors.violet100
            text: page.releaseNotes
        }

        Label {
            objectName: "updateStatus"
            visible: page.service !== null && page.service.hasStatus
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            font.pixelSize: 13
            opacity: 0.8
            text: page.service ? page.service.statusMessage : ""
        }

        BusyIndicator {
            objectName: "updateProgress"
            visible: page.working
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }

        Button {
            id: updateButton
            objectName: "updateButton"
            visible: !page.working
            Layout.alignment: Qt.AlignHCenter
            text: S.current.actionUpdate
            flat: true
            Material.foreground: AppColors.violet100
            background: Rectangle {
                implicitHeight: 40
                implicitWidth: 160
                radius: 20
                color: updateButton.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                border.color: AppColors.violet30050
                border.width: 1
            }
            onClicked: if (page.service) page.service.startCheck(false)
        }

        Item { Layout.preferredHeight: 24 }
    }
}
