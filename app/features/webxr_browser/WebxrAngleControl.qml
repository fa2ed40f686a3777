import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvelXr

// A field-of-view setting: its title and whole-degree value, and a slider in whole degrees.
ColumnLayout {
    id: control

    property string title
    property real from: 30
    property real to: 120
    /// Already clamped by the browser.
    property real value: 90

    signal moved(real degrees)

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 8
        Label { text: "\u25d4"; font.pixelSize: 16 }
        Label {
            Layout.fillWidth: true
            text: control.title
            textFormat: Text.PlainText
        }
        Label {
            objectName: "angleValue"
            text: Math.round(control.value) + "\u00b0"
            textFormat: Text.PlainText
            font.bold: true
        }
    }
    Slider {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        from: control.from
        to: control.to
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: control.value
        onMoved: control.moved(Math.round(value))
    }
}
