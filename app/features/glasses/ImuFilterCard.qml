import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// One filter of the choice: its radio button, icon and title; while selected, highlighted with
// its description, its Reset action and its parameter sliders.
Rectangle {
    id: card

    property ImuFilterController controller: null
    property int kind: 0
    property string title: ""
    property string description: ""
    property string icon: ""
    property bool resettable: false
    property ButtonGroup group: null

    readonly property bool selected: controller !== null && controller.selectedKind === kind

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: selected ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.06)
    border.color: selected ? AppColors.violet200 : Qt.rgba(1, 1, 1, 0.18)
    border.width: selected ? 2 : 1

    MouseArea {
        anchors.fill: parent
        onClicked: card.controller.selectedKind = card.kind
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            RadioButton {
                objectName: "filterRadio_" + card.kind
                checked: card.selected
                ButtonGroup.group: card.group
                onClicked: card.controller.selectedKind = card.kind
            }
            Rectangle {
                width: 36; height: 36; radius: 8
                color: Qt.rgba(1, 1, 1, 0.12)
                Label {
                    anchors.centerIn: parent
                    text: card.icon
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                }
            }
            Label {
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.bold: true
            }
            Button {
                visible: card.selected && card.resettable
                text: "\u21BA  " + S.current.actionReset
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: card.controller.resetValuesForKind(card.kind)
            }
        }

        Rectangle {
            visible: card.selected
            Layout.fillWidth: true
            implicitHeight: descriptionText.implicitHeight + 16
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.15)
            Label {
                id: descriptionText
                anchors.fill: parent
                anchors.margins: 8
                text: card.description
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                opacity: 0.85
            }
        }

        // The parameters of the selected kind, in their fixed order.
        Repeater {
            model: !card.selected || card.controller === null ? []
                 : card.kind === ImuFilterController.Madgwick
                   ? [{ p: "beta", from: 0.01, to: 0.2,
                        label: v => S.current.format("imuBeta", v.toFixed(3)) }]
                 : card.kind === ImuFilterController.Mahony
                   ? [{ p: "kp", from: 0.1, to: 2.0, label: v => S.current.imuKp + " " + v.toFixed(2) },
                      { p: "ki", from: 0.0, to: 0.2, label: v => S.current.imuKi + " " + v.toFixed(3) }]
                 : card.kind === ImuFilterController.FusionAhrs
                   ? [{ p: "gain", from: 0.1, to: 1.0, label: v => S.current.imuGain + ": " + v.toFixed(1) },
                      { p: "gyroRange", from: 0, to: 2000,
                        label: v => S.current.imuGyroRange + ": " + v.toFixed(1) },
                      { p: "accelRejection", from: 0, to: 90,
                        label: v => S.current.imuAccelRejection + ": " + v.toFixed(1) },
                      { p: "magRejection", from: 0, to: 90,
                        label: v => S.current.imuMagRejection + ": " + v.toFixed(1) }]
                 : []
            delegate: ColumnLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: 0
                Label {
                    text: modelData.label(card.controller[modelData.p])
                    textFormat: Text.PlainText
                }
                Slider {
                    objectName: "slider_" + modelData.p
                    Layout.fillWidth: true
                    from: modelData.from
                    to: modelData.to
                    value: card.controller[modelData.p]
                    onMoved: card.controller[modelData.p] = value
                }
            }
        }
    }
}
