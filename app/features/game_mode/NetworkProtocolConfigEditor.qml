import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The form of one pose endpoint (host and port), checked on Save only. Embedded, it shows no
// buttons and the enclosing form calls `save()`.
ColumnLayout {
    id: form
    objectName: "NetworkProtocolConfigEditor"

    property string title: ""
    property var config: ({ host: "127.0.0.1", port: 4242 })
    property bool embedded: false
    /// Gives the field messages for a host and a port text: {host, port}.
    property var validate: function (host, port) { return { host: "", port: "" } }

    /// The form's texts as typed, once they pass `validate`; the controller makes the endpoint.
    signal saved(string host, string port)
    signal cancelled()

    property string hostError: ""
    property string portError: ""

    function save() {
        const errors = validate(hostField.text, portField.text)
        hostError = errors.host
        portError = errors.port
        if (hostError === "" && portError === "")
            saved(hostField.text, portField.text)
    }

    spacing: 10

    RowLayout {
        visible: form.title !== ""
        Label { text: "\u2699"; font.pixelSize: 20 }
        Label {
            text: form.title
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
        }
    }
    Label {
        text: S.current.commonNetworkConfig
        textFormat: Text.PlainText
        font.bold: true
    }
    KInputTextField {
        id: hostField
        objectName: "endpointHost"
        Layout.fillWidth: true
        label: "\u{1F5A5} " + S.current.commonHost
        hint: S.current.commonHostHint
        text: form.config.host
    }
    Label {
        objectName: "endpointHostError"
        visible: form.hostError !== ""
        text: form.hostError
        textFormat: Text.PlainText
        color: "#EF5350"
    }
    KInputTextField {
        id: portField
        objectName: "endpointPort"
        Layout.fillWidth: true
        label: "\u{1F310} " + S.current.commonPort
        hint: "4242"
        text: String(form.config.port)
    }
    Label {
        objectName: "endpointPortError"
        visible: form.portError !== ""
        text: form.portError
        textFormat: Text.PlainText
        color: "#EF5350"
    }
    RowLayout {
        visible: !form.embedded
        Layout.alignment: Qt.AlignRight
        Button {
            text: S.current.actionCancel
            flat: true
            onClicked: form.cancelled()
        }
        PrimaryButton {
            objectName: "endpointSave"
            text: S.current.actionSave
            onClicked: form.save()
        }
    }
}
