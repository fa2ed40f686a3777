import QtQuick
import OrvelXr

LinkButton {
    text: CommonTexts.get("settingsSupportUs")
    url: AppLinks.support
}
