import QtQuick
import QtQuick.Controls
import OrvelXr

// The page that says which desktop belongs to a pair of glasses; it closes with the choice.
Item {
    id: page
    objectName: "MonitorSelectionView"

    property var device
    property string title: ""

    AppContainer {
        anchors.fill: parent
        scrollable: true
        title: Component {
            Label {
                text: page.title.length > 0 ? page.title : S.current.arChooseDesktopTitle
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
                font.bold: true
                elide: Text.ElideRight
            }
        }
        DisplaySelectionCard {
            id: card
            width: parent.width
            onSelected: function (monitorId) {
                AppRouter.pop(card.controller.chooseForGlasses(page.device, monitorId))
            }
        }
    }
}
