import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// The extra tools that need no connected glasses, behind the home screen's "More".
Item {
    id: page
    objectName: "MoreDashboard"

    AppContainer {
        anchors.fill: parent
        fullBleed: true
        leading: BarIconButton {
            objectName: "moreBack"
            glyph: "\u2190"
            iconColor: "white"
            onClicked: AppRouter.pop()
        }
        title: Label {
            text: S.current.actionMore
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            font.bold: true
            elide: Text.ElideRight
        }
        subtitle: Item {}

        Flickable {
            width: parent.width
            height: parent.height
            contentHeight: cards.implicitHeight
            clip: true
            ColumnLayout {
                id: cards
                width: parent.width
                DashboardCard {
                    objectName: "gamepadServerCard"
                    visible: Capabilities.canUseGamepadServer
                    Layout.fillWidth: true
                    glyph: "\uD83C\uDFAE"
                    title: S.current.dashboardGamepadServerTitle
                    subtitle: S.current.dashboardGamepadServerSubtitle
                    onClicked: AppRouter.pushIfPresent("features/game_mode/GamepadView.qml")
                }
            }
        }
    }
}
