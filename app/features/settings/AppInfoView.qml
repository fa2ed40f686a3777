import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The welcome page of a first start: where the setup instructions are, support, contact and the
// update check, and the way on to the home screen.
AppContainer {
    id: page
    objectName: "AppInfoView"
    scrollable: true

    /// Both buttons of the body are as wide as the page less 40, at most 400.
    readonly property real buttonWidth: Math.min(width - 40, 400)
    readonly property bool isRoot: StackView.view === null || StackView.index === 0

    bottomAction: Component {
        Row {
            spacing: 10
            SupportUsButton {}
            ContactUsButton {}
            // The update check comes with the update feature; a build without it shows none.
            Loader {
                source: AppRouter.hasPageQml("features/update/CheckUpdateButton.qml")
                        ? "qrc:/OrvelXr/features/update/CheckUpdateButton.qml" : ""
            }
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 20

        Item { Layout.preferredHeight: 40 }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: S.current.settingsCheckDocs
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.maximumWidth: page.buttonWidth
        }
        AppControlDocsButton {
            objectName: "docsButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: page.buttonWidth
        }
        Button {
            objectName: "continueButton"
            visible: page.isRoot
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: page.buttonWidth
            text: S.current.actionContinue
            Material.foreground: AppColors.seed
            // Flat and filled: a raised button's background is a shader effect.
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: parent.down ? AppColors.violet100 : "white"
            }
            onClicked: AppRouter.go("features/home/HomeView.qml", {}, true)
        }
        Item { Layout.preferredHeight: 40 }
    }
}
