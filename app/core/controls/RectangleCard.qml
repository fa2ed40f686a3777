import QtQuick
import OrvelXr
import QtQuick.Layouts

// A column of content in a thin-bordered box with rounded corners.
Rectangle {
    id: card

    default property alias content: column.data
    /// Kept for callers that pass one; the card's look does not change with it.
    property color cardColor: "transparent"
    property int padding: 16

    color: "transparent"
    radius: 12
    border.color: AppColors.violet30050
    border.width: 1
    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: card.padding
        spacing: 8
    }
}
