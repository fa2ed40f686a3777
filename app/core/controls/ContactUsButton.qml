import QtQuick
import OrvelXr

LinkButton {
    text: CommonTexts.texts.settingsContactUs
    url: AppLinks.contact
}
