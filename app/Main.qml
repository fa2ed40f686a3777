import QtQuick
import QtQuick.Controls

// The main window: hidden until start-up has run.
ApplicationWindow {
    id: window
    visible: false
    x: 10
    y: 10
    width: 1280
    height: 720
    title: "OrvelXR"
}
