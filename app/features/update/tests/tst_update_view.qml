import QtQuick
import QtQuick.Controls
import QtTest
import OrvelXr

Item {
    id: root
    width: 1000
    height: 700

    QtObject {
        id: fakeUpdates
        property bool hasStatus: false
        property string statusType: ""
        property string statusMessage: ""
        property int checks: 0
        property bool lastInBackground: true
        function startCheck(inBackground) { ++checks; lastInBackground = inBackground }
    }

    Component {
        id: buttonComponent
        CheckUpdateButton { service: fakeUpdates }
    }

    Component {
        id: viewComponent
        UpdateView { width: root.width; height: root.height; service: fakeUpdates }
    }

    TestCase {
        name: "UpdateView"
        when: windowShown

        function init() {
            fakeUpdates.hasStatus = false
            fakeUpdates.statusType = ""
            fakeUpdates.statusMessage = ""
            fakeUpdates.checks = 0
        }

        function make(item) {
            const view = createTemporaryObject(viewComponent, root, { item: item })
            verify(view !== null)
            return view
        }

        function test_the_prompt_names_the_new_version_when_the_release_has_one() {
            let view = make({ displayVersion: "1.4.0", description: "" })
            compare(findChild(view, "updatePrompt").text,
                    "Your current version is " + AppService.appVersion + ", please update to version 1.4.0")
            verify(!findChild(view, "releaseNotes").visible)
            view = make({ displayVersion: "", description: "<b>Faster</b> start" })
            compare(findChild(view, "updatePrompt").text,
                    "Your current version is " + AppService.appVersion + ", please update to the latest version")
            const notes = findChild(view, "releaseNotes")
            verify(notes.visible)
            compare(notes.textFormat, Text.PlainText)
            compare(notes.text, "<b>Faster</b> start")
        }

        function test_the_button_gives_way_to_a_spinner_while_checking_or_downloading_data() {
            return [
                { tag: "no status", has: false, type: "", button: true },
                { tag: "checking", has: true, type: "checkingForUpdate", button: false },
                { tag: "downloaded", has: true, type: "updateDownloaded", button: false },
                { tag: "available", has: true, type: "updateAvailable", button: true },
                { tag: "not available", has: true, type: "updateNotAvailable", button: true },
                { tag: "before quit", has: true, type: "beforeQuitForUpdate", button: true },
                { tag: "error", has: true, type: "error", button: true },
            ]
        }
        function test_the_button_gives_way_to_a_spinner_while_checking_or_downloading(data) {
            fakeUpdates.hasStatus = data.has
            fakeUpdates.statusType = data.type
            fakeUpdates.statusMessage = data.has ? "Status " + data.type : ""
            const view = make({ displayVersion: "2.0.0" })
            compare(findChild(view, "updateButton").visible, data.button)
            compare(findChild(view, "updateProgress").visible, !data.button)
            compare(findChild(view, "updateStatus").visible, data.has)
        }

        function test_the_check_button_starts_a_foreground_check_without_waiting() {
            const button = createTemporaryObject(buttonComponent, root)
            compare(button.text, "Check Update")
            fakeUpdates.lastInBackground = true
            mouseClick(button)
            compare(fakeUpdates.checks, 1)
            compare(fakeUpdates.lastInBackground, false)
        }

        function test_update_starts_a_check_in_the_foreground() {
            const view = make({ displayVersion: "2.0.0" })
            mouseClick(findChild(view, "updateButton"))
            compare(fakeUpdates.checks, 1)
            compare(fakeUpdates.lastInBackground, false)
            verify(!findChild(view, "backButton").visible, "the page has no way back")
        }
    }
}
