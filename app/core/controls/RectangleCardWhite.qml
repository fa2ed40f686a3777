import QtQuick
import OrvelXr

// Content on a translucent white surface with rounded corners and a thin light border: the card
// of the page frame.
Rectangle {
    id: card

    default property alias content: inner.data
    property int padding: 0

    color: Qt.rgba(1, 1, 1, 0.08)
    radius: 16
    border.color: Qt.rgba(1, 1, 1, 0.18)
    border.width: 1

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
