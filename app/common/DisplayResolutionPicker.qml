import QtQuick
import QtQuick.Controls
import OrvelXr

// The virtual-display size drop-down; `chosen` carries an index into the offered sizes.
ComboBox {
    id: picker
    objectName: "resolutionPicker"

    property string title: ""
    signal chosen(int index)

    model: choice.entries
    currentIndex: choice.selectedIndex
    implicitWidth: 420
    onActivated: function (index) { choice.choose(index) }

    ResolutionPickerController {
        id: choice
        title: picker.title
        onChosen: function (index) { picker.chosen(index) }
    }
}
