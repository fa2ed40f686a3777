import QtQuick
import QtQuick.Controls
import QtTest
import OrvelXr

// Every pushed page has a way back: the frame's back button, wherever the frame stands in the
// page, and Escape, Alt+Left or the mouse's back button on the navigator.
Item {
    id: root
    width: 900
    height: 600

    AppNavigator {
        id: navigator
        anchors.fill: parent
    }

    Component {
        id: homePage
        Item { AppContainer { anchors.fill: parent; Label { text: "home" } } }
    }
    Component {
        id: frameAsPage
        AppContainer { Label { text: "frame" } }
    }
    Component {
        id: frameInItem
        Item { AppContainer { anchors.fill: parent; Label { text: "item" } } }
    }
    Component {
        id: frameInLoader
        Item {
            Loader {
                anchors.fill: parent
                sourceComponent: AppContainer { Label { text: "loader" } }
            }
        }
    }
    Component {
        id: escapeOwningPage
        FocusScope {
            property int escapes: 0
            Component.onCompleted: forceActiveFocus()
            Keys.onEscapePressed: event => { ++escapes; event.accepted = true }
            AppContainer { anchors.fill: parent; Label { text: "owns escape" } }
        }
    }

    TestCase {
        name: "BackNavigation"
        when: windowShown

        function init() {
            // The pop of the case before may still be in its transition.
            tryCompare(navigator, "busy", false)
            navigator.clear(StackView.Immediate)
            navigator.push(homePage, {}, StackView.Immediate)
            navigator.forceActiveFocus()
        }

        function pushed(component) {
            navigator.push(component, {}, StackView.Immediate)
            const page = navigator.currentItem
            tryVerify(() => page.width > 0)
            return page
        }

        function test_every_frame_of_a_pushed_page_has_a_back_button_data() {
            return [
                { tag: "frame is the page", page: frameAsPage },
                { tag: "frame inside an item", page: frameInItem },
                { tag: "frame inside a loader", page: frameInLoader },
            ]
        }
        function test_every_frame_of_a_pushed_page_has_a_back_button(data) {
            verify(!findChild(navigator.currentItem, "backButton").visible,
                   "the first page has nothing to go back to")
            const page = pushed(data.page)
            let back = null
            tryVerify(() => (back = findChild(page, "backButton")) !== null && back.visible)
            mouseClick(back)
            tryCompare(navigator, "depth", 1)
        }

        function test_escape_back_key_and_mouse_back_close_the_top_page_data() {
            return [
                { tag: "Escape", key: Qt.Key_Escape, modifiers: Qt.NoModifier },
                { tag: "Alt+Left", key: Qt.Key_Left, modifiers: Qt.AltModifier },
                { tag: "back key", key: Qt.Key_Back, modifiers: Qt.NoModifier },
                { tag: "mouse back", button: Qt.BackButton },
            ]
        }
        function test_escape_back_key_and_mouse_back_close_the_top_page(data) {
            pushed(frameInItem)
            pushed(frameAsPage)
            compare(navigator.depth, 3)
            if (data.button !== undefined)
                mouseClick(navigator, 400, 300, data.button)
            else
                keyClick(data.key, data.modifiers)
            tryCompare(navigator, "depth", 2)
        }

        function test_the_first_page_stays_on_escape() {
            keyClick(Qt.Key_Escape)
            mouseClick(navigator, 400, 300, Qt.BackButton)
            compare(navigator.depth, 1)
        }

        function test_a_page_that_uses_escape_keeps_it() {
            const page = pushed(escapeOwningPage)
            keyClick(Qt.Key_Escape)
            compare(page.escapes, 1)
            compare(navigator.depth, 2)
            mouseClick(navigator, 400, 300, Qt.BackButton)
            tryCompare(navigator, "depth", 1)
        }
    }
}
