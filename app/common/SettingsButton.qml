import QtQuick
import OrvelXr

// The settings icon of the title bars: opens the settings page.
BarIconButton {
    glyph: "\u2699"
    iconColor: "white"
    tooltipText: S.current.settingsTitle
    onClicked: opener.open("features/settings/SettingsView.qml")

    PageOpener { id: opener }
}
