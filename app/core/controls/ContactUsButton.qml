import QtQuick
import OrvelXr

LinkButton {
    text: CommonTexts.get("settingsContactUs")
    url: AppLinks.contact
}
