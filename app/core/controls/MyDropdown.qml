import QtQuick
import OrvelXr
import QtQuick.Controls
import QtQuick.Controls.Material

// A drop-down over any items: each entry is labelled by `itemLabel`, and choosing one hands the
// item to `chosen` (a choice of none is not handed on).
ComboBox {
    id: dropdown

    property var value: null
    property var items: []
    property var itemLabel: function (item) { return item === null || item === undefined ? "" : String(item) }

    signal chosen(var item)

    model: items.map(item => dropdown.itemLabel(item))
    currentIndex: {
        for (let i = 0; i < items.length; ++i) {
            if (items[i] === value)
                return i
        }
        return -1
    }
    displayText: itemLabel(value)
    onActivated: index => {
        const item = items[index]
        if (item !== null && item !== undefined)
            chosen(item)
    }
    background: Rectangle {
        implicitHeight: 40
        implicitWidth: 160
        radius: 8
        color: "transparent"
        border.color: AppColors.violet30050
        border.width: 1
    }
}
