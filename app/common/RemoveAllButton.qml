import QtQuick
import OrvelXr

// Removes every virtual display; shows how many there are.
RiRididButton {
    objectName: "removeAllButton"
    glyph: "\u2716"
    label: counter.label
    onClicked: counter.removeAll()

    RemoveAllController { id: counter }
}
