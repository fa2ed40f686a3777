import QtQuick

// A centred notice of a wing: a title and a line below it.
Column {
    id: notice

    property string title
    property string detail

    spacing: 6

    Text {
        width: notice.width
        horizontalAlignment: Text.AlignHCenter
        text: notice.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    Text {
        width: notice.width
        horizontalAlignment: Text.AlignHCenter
        text: notice.detail
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Qt.rgba(1, 1, 1, 0.55)
        font.pixelSize: 13
    }
}
