import QtQuick
import OrvelXr

LinkButton {
    text: CommonTexts.get("commonOpenDocs")
    url: AppLinks.docs
}
