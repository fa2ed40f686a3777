import QtQuick
import OrvelXr

LinkButton {
    text: CommonTexts.texts.settingsSupportUs
    url: AppLinks.support
}
