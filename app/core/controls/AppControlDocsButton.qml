import QtQuick
import OrvelXr

LinkButton {
    text: CommonTexts.texts.commonOpenDocs
    url: AppLinks.docs
}
