import QtQuick
import QtQuick.Controls
import QtTest
import OrvelXr

Item {
    id: root
    width: 700
    height: 600

    Component {
        id: editorComponent
        NetworkProtocolConfigEditor {
            width: 500
            config: ({ host: "127.0.0.1", port: 4242 })
            validate: function (host, port) {
                return { host: host === "" ? "Host is required" : "",
                         port: port === "0" ? "Port must be a number from 1 to 65535" : "" }
            }
        }
    }

    SignalSpy { id: savedSpy; signalName: "saved" }

    TestCase {
        name: "NetworkProtocolConfigEditor"
        when: windowShown

        function test_a_valid_form_hands_over_its_texts_as_typed() {
            const editor = createTemporaryObject(editorComponent, root)
            savedSpy.clear()
            savedSpy.target = editor
            findChild(editor, "endpointHost").text = " 10.0.0.2 "
            findChild(editor, "endpointPort").text = " 8080 "
            editor.save()
            compare(savedSpy.count, 1)
            compare(savedSpy.signalArguments[0][0], " 10.0.0.2 ")
            compare(savedSpy.signalArguments[0][1], " 8080 ")
        }

        function test_an_invalid_form_shows_its_messages_and_hands_over_nothing() {
            const editor = createTemporaryObject(editorComponent, root)
            savedSpy.clear()
            savedSpy.target = editor
            findChild(editor, "endpointHost").text = ""
            findChild(editor, "endpointPort").text = "0"
            editor.save()
            compare(savedSpy.count, 0)
            verify(findChild(editor, "endpointHostError").visible)
            compare(findChild(editor, "endpointPortError").text,
                    "Port must be a number from 1 to 65535")
        }

        function test_embedded_the_form_has_no_buttons_of_its_own() {
            const editor = createTemporaryObject(editorComponent, root, { embedded: true })
            verify(!findChild(editor, "endpointSave").visible)
        }
    }
}
