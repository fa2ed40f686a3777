import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrvelXr
// By folder as well: the presenter host is found wherever the engine looks for modules.
import "../dialogs"

// The application's window with its theme: Material dark, the colour scheme from the violet
// seed, the violet page background, light violet text, icons and indicators; the presenter host
// of messages and dialogs lies over the pages.
ApplicationWindow {
    id: window

    /// The page content behind the progress indicator's blur.
    property Item blurSource: contentItem

    // The page background is the window's colour: a Material background set here would pass
    // to every button and make them vanish into the page.
    Material.theme: Material.Dark
    Material.primary: AppColors.seed
    Material.accent: AppColors.violet200
    Material.foreground: AppColors.violet50

    color: AppColors.seed
    font.pixelSize: 15

    PresenterHost {
        blurSource: window.blurSource
    }
}
