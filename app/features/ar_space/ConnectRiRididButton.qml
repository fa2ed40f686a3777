import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrvelXr

// The launch button of the advanced setup: Launch, a spinner while starting, Disconnect while
// running; wrapped in its one-time onboarding tooltip.
Item {
    id: root
    objectName: "connectRiRididButton"

    signal launch()
    signal tooltipDone()
    readonly property alias connectState: connect

    implicitWidth: wrapper.implicitWidth
    implicitHeight: wrapper.implicitHeight

    ConnectButtonController {
        id: connect
        onLaunchRequested: root.launch()
        onTooltipDone: root.tooltipDone()
    }

    TooltipWrapper {
        id: wrapper
        anchors.fill: parent
        controller: connect.tooltip
        tooltipText: S.current.arLaunchTooltip

        PrimaryButton {
            objectName: "launchButton"
            implicitWidth: 140
            text: connect.connecting ? "" : connect.connected ? S.current.actionDisconnect
                                                              : S.current.actionLaunch
            onClicked: connect.onConnectTap()
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: parent.down ? AppColors.violet400 : AppColors.violet300
            }
            BusyIndicator {
                anchors.centerIn: parent
                width: 20
                height: 20
                running: connect.connecting
                visible: running
            }
        }
    }
}
