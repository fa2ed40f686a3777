import QtQuick
import OrvelXr
import QtQuick.Controls

// A button with its one-time tooltip: while the controller shows it, the text stands in a dark
// bubble below the button with an arrow pointing at it; a press anywhere hides it and still
// acts where it lands.
Item {
    id: wrapper

    required property var controller
    /// The wrapped button.
    default property Item button: null
    property string tooltipText: ""
    readonly property alias tip: tip

    implicitWidth: button ? button.implicitWidth : 0
    implicitHeight: button ? button.implicitHeight : 0

    onButtonChanged: {
        if (!button)
            return
        button.parent = wrapper
        button.anchors.fill = wrapper
    }

    Popup {
        id: tip
        objectName: "oneTimeTooltip"
        visible: wrapper.controller !== null && wrapper.controller.hasDisplay
                 && wrapper.controller.shown
        // Not modal: the press that hides the tip also reaches what it was aimed at (the
        // wrapped button acts on its first click).
        modal: false
        dim: false
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        // Kept inside the window: a button near the edge moves its bubble in, not out of sight.
        margins: 8
        padding: 0
        x: (wrapper.width - width) / 2
        y: wrapper.height + 4
        onClosed: if (wrapper.controller) wrapper.controller.hideTooltip()
        // The window may have pushed the bubble aside: the arrow still points at the button.
        onOpened: arrow.x = Math.max(6, Math.min(bubble.width - 20,
                                                 column.mapFromItem(wrapper, wrapper.width / 2, 0).x - 7))

        background: Item {}
        contentItem: Column {
            id: column
            // The arrow: a square turned on its corner, half hidden under the bubble.
            Item {
                width: bubble.width
                height: 8
                Rectangle {
                    id: arrow
                    x: (bubble.width - width) / 2
                    width: 14
                    height: 14
                    rotation: 45
                    color: bubble.color
                    y: 2
                }
            }
            Rectangle {
                id: bubble
                color: "#E6212121"
                radius: 6
                width: Math.min(tipText.implicitWidth + 24, 320)
                height: tipText.implicitHeight + 16
                Text {
                    id: tipText
                    anchors.centerIn: parent
                    width: parent.width - 24
                    text: wrapper.tooltipText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 13
                }
            }
        }
    }
}
