import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The name of a new environment: the cleaned suggestion to start from, the rules checked on OK
// (the first broken one shown under the field), the accepted name trimmed.
EnvironmentDialog {
    id: dialog

    /// Returns the error text for a name, "" when it may be taken.
    property var validate: function(text) { return "" }
    property string acceptedName: ""
    property string error: ""

    function ask(suggestion) {
        dialog.error = ""
        nameField.text = suggestion
        dialog.open()
        nameField.forceActiveFocus()
    }
    function tryAccept() {
        dialog.error = dialog.validate(nameField.text)
        if (dialog.error.length > 0)
            return
        dialog.acceptedName = nameField.text.trim()
        dialog.accept()
    }

    title: S.current.environmentEnterAssetName

    contentItem: ColumnLayout {
        spacing: 8
        TextField {
            id: nameField
            objectName: "assetNameField"
            Layout.fillWidth: true
            placeholderText: S.current.environmentAssetNameHint
            onAccepted: dialog.tryAccept()
        }
        Label {
            text: S.current.environmentAssetName
            textFormat: Text.PlainText
            opacity: 0.7
            visible: dialog.error.length === 0
        }
        Label {
            objectName: "assetNameError"
            visible: dialog.error.length > 0
            text: dialog.error
            textFormat: Text.PlainText
            color: AppColors.error
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "assetNameCancel"
                text: S.current.actionCancel
                flat: true
                onClicked: dialog.reject()
            }
            PrimaryButton {
                objectName: "assetNameOk"
                text: S.current.actionOk
                onClicked: dialog.tryAccept()
            }
        }
    }
}
