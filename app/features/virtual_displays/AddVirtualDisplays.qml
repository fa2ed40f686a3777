import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The page that adds one virtual monitor.
Item {
    id: page
    objectName: "AddVirtualDisplays"

    readonly property alias controller: adding

    AddVirtualDisplaysController {
        id: adding
        onAdded: AppRouter.pop()
    }

    AppContainer {
        anchors.fill: parent
        scrollable: true
        subtitle: Component {
            Label {
                text: S.current.dashboardSelectResolutionSubtitle
                textFormat: Text.PlainText
                color: AppColors.violet200
                font.pixelSize: 15
            }
        }
        ColumnLayout {
            width: parent.width
            spacing: 12
            Label { text: S.current.virtualDisplayResolution; textFormat: Text.PlainText; font.bold: true }
            DisplayResolutionPicker {
                Layout.fillWidth: true
                Layout.maximumWidth: 520
                onChosen: function (index) { adding.setResolution(index) }
            }
            Label { text: S.current.virtualDisplayOrientation; textFormat: Text.PlainText; font.bold: true }
            Row {
                spacing: 0
                Button {
                    objectName: "landscapeSegment"
                    text: S.current.virtualDisplayLandscape
                    checkable: true
                    checked: !adding.isVertical
                    onClicked: adding.isVertical = false
                }
                Button {
                    objectName: "verticalSegment"
                    text: S.current.virtualDisplayVertical
                    checkable: true
                    checked: adding.isVertical
                    onClicked: adding.isVertical = true
                }
            }
            Label {
                objectName: "displaySizeText"
                visible: adding.hasResolution
                text: adding.sizeText
                textFormat: Text.PlainText
            }
            Label { text: S.current.virtualDisplayRefreshRate; textFormat: Text.PlainText; font.bold: true }
            ComboBox {
                objectName: "refreshRatePicker"
                implicitWidth: 200
                model: adding.refreshRateLabels
                currentIndex: adding.refreshRates.indexOf(adding.refreshRate)
                onActivated: function (index) { adding.setRefreshRate(adding.refreshRates[index]) }
            }
            PrimaryButton {
                objectName: "addVirtualMonitorButton"
                text: S.current.dashboardAddVirtualMonitor
                onClicked: adding.addDisplay()
            }
        }
    }
}
