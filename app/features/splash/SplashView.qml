import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The first page: runs the start checks and leaves when all pass; otherwise lists what is
// missing, each with the button that fixes it.
Item {
    id: page
    objectName: "SplashView"

    property SplashController controller: SplashController {}

    Component.onCompleted: controller.start()

    AppContainer {
        anchors.fill: parent
        scrollable: true
        bottomAction: RowLayout {
            spacing: 8
            Button {
                objectName: "refreshButton"
                text: S.current.actionRefresh
                onClicked: page.controller.refresh()
            }
            // The update check comes with the update feature; a build without it shows none.
            Loader {
                source: AppRouter.hasPageQml("features/update/CheckUpdateButton.qml")
                        ? "qrc:/OrvelXr/features/update/CheckUpdateButton.qml" : ""
            }
        }

        ColumnLayout {
            width: parent.width
            spacing: 16

            Item { Layout.preferredHeight: 24 }

            BusyIndicator {
                objectName: "checkingIndicator"
                Layout.alignment: Qt.AlignHCenter
                visible: page.controller.checking
                running: visible
            }

            ColumnLayout {
                objectName: "grantedBlock"
                Layout.alignment: Qt.AlignHCenter
                visible: page.controller.allGranted
                spacing: 16
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: S.current.splashAllPermissionsGranted
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                }
                FilledButton {
                    objectName: "continueButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: S.current.actionContinue
                    onClicked: page.controller.goToHome()
                }
            }

            ColumnLayout {
                objectName: "missingBlock"
                Layout.fillWidth: true
                visible: !page.controller.checking && !page.controller.allGranted
                spacing: 20

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: S.current.splashGrantPermissionsPrompt
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                }

                Repeater {
                    model: page.controller.missingItems
                    delegate: ColumnLayout {
                        required property string modelData
                        readonly property bool isDriver: modelData === "driver"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: Math.min(isDriver ? 620 : 600, page.width - 80)
                        Layout.maximumWidth: Layout.preferredWidth
                        spacing: 6

                        FilledButton {
                            objectName: "fix_" + parent.modelData
                            Layout.fillWidth: true
                            text: ({
                                driver: S.current.splashInstallDriverButton,
                                screenRecording: S.current.splashScreenRecordingButton,
                                accessibility: S.current.splashAccessibilityButton,
                                udev: S.current.splashUdevButton
                            })[parent.modelData]
                            onClicked: {
                                switch (parent.modelData) {
                                case "driver": page.controller.installDisplayDriver(); break
                                case "screenRecording": page.controller.requestScreenRecordingPermission(); break
                                case "accessibility": page.controller.requestAccessibilityPermission(); break
                                case "udev": page.controller.installLinuxUdevRules(); break
                                }
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            textFormat: Text.PlainText
                            color: AppColors.violet100
                            font.pixelSize: 13
                            text: ({
                                driver: S.current.splashInstallDriverDesc,
                                screenRecording: S.current.splashScreenRecordingDesc,
                                accessibility: S.current.splashAccessibilityDesc,
                                udev: S.current.splashUdevDesc
                            })[parent.modelData]
                        }
                        Label {
                            visible: parent.isDriver
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            color: AppColors.violet100
                            font.pixelSize: 13
                            textFormat: Text.StyledText
                            text: S.current.splashDriverOpenSource
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: Qt.openUrlExternally(AppLinks.docs)
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: AppColors.violet30050
                }
            }
        }
    }
}
