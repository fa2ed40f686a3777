import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The head-orientation filter choice: four filter cards in one radio group, the selected one
// with its description, Reset and sliders; Apply stores and sends the choice and closes at once.
Item {
    id: view
    objectName: "ImuFilterSelectionView"

    /// The choice's state; a page opened without one makes its own over the app's services.
    property ImuFilterController controller: null

    Component {
        id: ownController
        ImuFilterController {}
    }
    Component.onCompleted: if (controller === null) controller = ownController.createObject(view)

    readonly property bool loading: controller === null || controller.loading

    AppContainer {
        anchors.fill: parent
        title: Component {
            Label {
                text: S.current.imuHeadTrackingTitle
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 26
                font.bold: true
            }
        }
        scrollable: true

        Item {
            width: parent.width
            implicitHeight: view.loading ? 120 : body.implicitHeight + 20

            BusyIndicator {
                objectName: "loadingSpinner"
                anchors.centerIn: parent
                visible: view.loading
                running: visible
            }

            ColumnLayout {
                id: body
                visible: !view.loading
                width: parent.width
                spacing: 12

                Label {
                    Layout.fillWidth: true
                    text: S.current.imuChooseStyle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    opacity: 0.85
                }

                ButtonGroup { id: kinds }

                Repeater {
                    model: [
                        { kind: ImuFilterController.Plain, title: S.current.imuPlain,
                          description: S.current.imuPlainDesc, icon: "\u2194", resettable: false },
                        { kind: ImuFilterController.FusionAhrs, title: S.current.imuFusionAhrs,
                          description: S.current.imuFusionAhrsDesc, icon: "\u25CE", resettable: true },
                        { kind: ImuFilterController.Madgwick, title: S.current.imuMadgwick,
                          description: S.current.imuMadgwickDesc, icon: "\u2699", resettable: true },
                        { kind: ImuFilterController.Mahony, title: S.current.imuMahony,
                          description: S.current.imuMahonyDesc, icon: "\u2696", resettable: true }
                    ]
                    delegate: ImuFilterCard {
                        required property var modelData
                        Layout.fillWidth: true
                        controller: view.controller
                        kind: modelData.kind
                        title: modelData.title
                        description: modelData.description
                        icon: modelData.icon
                        resettable: modelData.resettable
                        group: kinds
                    }
                }

                PrimaryButton {
                    objectName: "applyButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: "\u2713  " + S.current.actionApply
                    onClicked: {
                        view.controller.apply()
                        if (view.StackView.view)
                            AppRouter.pop()
                    }
                }
            }
        }
    }
}
