import QtQuick
import OrvelXr
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A label above a single-line text field. With the plain number keyboard only the digits 0 to 9
// stay in the field, whether typed or pasted.
ColumnLayout {
    id: field

    property string label: ""
    property alias text: input.text
    property string hint: ""
    /// "text" or "number" (no sign, no decimal point).
    property string keyboardType: "text"
    readonly property alias input: input

    spacing: 6

    Label {
        text: field.label
        textFormat: Text.PlainText
        visible: text.length > 0
        color: AppColors.violet100
    }
    TextField {
        id: input
        Layout.fillWidth: true
        placeholderText: field.hint
        leftPadding: 12
        rightPadding: 12
        inputMethodHints: field.keyboardType === "number" ? Qt.ImhDigitsOnly : Qt.ImhNone
        background: Rectangle {
            implicitHeight: 40
            radius: 8
            color: "transparent"
            border.color: input.activeFocus ? AppColors.violet300 : AppColors.violet30050
            border.width: 1
        }
        onTextChanged: {
            if (field.keyboardType !== "number")
                return
            const digits = text.replace(/[^0-9]/g, "")
            if (digits !== text)
                text = digits
        }
    }
}
