import QtQuick
import QtQuick.Controls
import QtTest
import OrvelXr

Item {
    id: root
    width: 1000
    height: 640

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: AppContainer {
            objectName: "firstPage"
            Label { text: "first" }
        }
    }

    Component {
        id: pushedPage
        AppContainer {
            objectName: "pushedPage"
            actions: Row {
                Repeater {
                    model: 40
                    delegate: Button { text: "Action " + index }
                }
            }
            Label { text: "second" }
        }
    }

    Component {
        id: fullBleedPage
        AppContainer {
            width: 800
            height: 500
            fullBleed: true
            scrollable: true
            Rectangle { width: 100; height: 2000; color: "black" }
        }
    }

    Component {
        id: numberField
        KInputTextField {
            label: "Port"
            hint: "4242"
            keyboardType: "number"
        }
    }

    Component {
        id: dropdown
        MyDropdown {
            width: 200
            items: [{ name: "Vulkan" }, { name: "DX12" }]
            itemLabel: item => item ? item.name : ""
        }
    }

    Component {
        id: tooltipWrapper
        TooltipWrapper {
            id: wrapped
            property int hidden: 0
            controller: QtObject {
                property bool hasDisplay: true
                property bool shown: true
                function hideTooltip() { shown = false; ++wrapped.hidden }
            }
            tooltipText: "Connect to start the AR space"
            property int clicks: 0
            Button { objectName: "wrappedButton"; text: "Connect"; onClicked: ++wrapped.clicks }
        }
    }

    Component { id: primaryButton; PrimaryButton { text: "Configure hotkeys" } }
    Component { id: filledButton; FilledButton { text: "Refresh" } }

    // The app's own window, so that the screens below take its theme (the accent above all).
    Component {
        id: themedWindow
        AppWindow { width: 900; height: 700; visible: true }
    }
    Component { id: licensePage; LicensePage {} }
    Component {
        id: openUrlDialog
        OpenUrlDialog {
            controller: QtObject {
                property string url: ""
                property string title: ""
                property string errorText: ""
                property int coverageIndex: 1
                property int stereoIndex: 2
                property bool saveUrl: false
                property var bookmarkRows: []
            }
        }
    }
    Component { id: calibrationPanel; VrLobbySettingsPanel { width: 400; height: 600 } }
    Component { id: statusBadge; StatusBadge { text: "Connected" } }
    Component { id: lobbyBadge; LobbyBadge { label: "Calibrated" } }

    // WCAG's contrast ratio of two opaque colours.
    function contrast(a, b) {
        const channel = c => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
        const luminance = c => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x)
        return (light + 0.05) / (dark + 0.05)
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function test_the_first_page_has_no_back_button_and_a_pushed_one_has() {
            const first = stack.currentItem
            tryVerify(() => first.width > 0)
            verify(!findChild(first, "backButton").visible)
            stack.push(pushedPage, {}, StackView.Immediate)
            const second = stack.currentItem
            tryVerify(() => findChild(second, "backButton").visible)
            mouseClick(findChild(second, "backButton"))
            tryCompare(stack, "depth", 1)
        }

        function test_many_actions_keep_the_title_visible() {
            stack.push(pushedPage, {}, StackView.Immediate)
            const page = stack.currentItem
            const row = findChild(page, "titleRow")
            const actions = findChild(page, "actionsBox")
            tryVerify(() => row.width > 0 && actions.width > 0)
            verify(actions.width <= row.width * 0.68 + 0.5)
            verify(actions.contentWidth > actions.width)
            verify(findChild(page, "titleSlot").width >= row.width / 3 - 0.5)
            stack.pop(StackView.Immediate)
        }

        function test_the_bottom_bar_shows_the_version() {
            const text = findChild(stack.currentItem, "versionText")
            verify(AppService.appVersion.length > 0)
            compare(text.text, "OrvelXR v" + AppService.appVersion)
        }

        function test_a_full_bleed_page_keeps_its_bottom_bar_outside_the_scrolling_area() {
            const page = createTemporaryObject(fullBleedPage, root)
            const version = findChild(page, "versionText")
            tryVerify(() => version !== null && version.height > 0)
            const bottom = version.mapToItem(page, 0, version.height).y
            verify(bottom > page.height - 40 && bottom <= page.height, "bottom bar at " + bottom)
        }

        function test_button_texts_are_readable_on_their_fill_data() {
            return [
                { tag: "primary", button: primaryButton },
                { tag: "filled", button: filledButton },
            ]
        }
        function test_button_texts_are_readable_on_their_fill(data) {
            const button = createTemporaryObject(data.button, root)
            const ratio = root.contrast(button.contentItem.color, button.background.color)
            verify(ratio >= 4.5, "contrast " + ratio.toFixed(2) + " is below 4.5:1")
        }

        // Each case gives the text's item and the opaque surface it is drawn on.
        function test_state_and_choice_texts_are_readable_data() {
            return [
                { tag: "licence page title", make: licensePage,
                  pick: page => [findChild(page, "pageTitle").color, page.header.background.color] },
                { tag: "licence page back arrow", make: licensePage,
                  pick: page => {
                      const back = findChild(page, "backButton")
                      return [back.contentItem.color, page.header.background.color]
                  } },
                { tag: "selected format chip", make: openUrlDialog,
                  pick: dialog => {
                      const chip = findChild(dialog, "chip_VR180°")
                      verify(chip.highlighted)
                      return [chip.contentItem.color, chip.background.color]
                  } },
                { tag: "play button", make: openUrlDialog,
                  pick: dialog => {
                      const play = findChild(dialog, "playButton")
                      return [play.contentItem.color, play.background.color]
                  } },
                { tag: "disabled calibration button", make: calibrationPanel,
                  pick: panel => {
                      const button = findChild(panel, "calibrationButton")
                      verify(!button.enabled)
                      return [button.contentItem.color, button.background.color]
                  } },
                { tag: "connected badge", make: statusBadge, props: { tone: "success" },
                  pick: badge => [badge.textColor, badge.color] },
                { tag: "waiting badge", make: statusBadge, props: { tone: "waiting" },
                  pick: badge => [badge.textColor, badge.color] },
                { tag: "info badge", make: statusBadge, props: { tone: "info" },
                  pick: badge => [badge.textColor, badge.color] },
                { tag: "calibrated lobby badge", make: lobbyBadge,
                  props: { tint: VrLobbyPanelRules.okBadge },
                  pick: badge => [badge.children[0].color, badge.color] },
                { tag: "uncalibrated lobby badge", make: lobbyBadge,
                  props: { tint: VrLobbyPanelRules.waitBadge },
                  pick: badge => [badge.children[0].color, badge.color] },
            ]
        }
        function test_state_and_choice_texts_are_readable(data) {
            const window = createTemporaryObject(themedWindow, root)
            const item = createTemporaryObject(data.make, window.contentItem, data.props || {})
            waitForRendering(item)
            const [text, surface] = data.pick(item)
            verify(surface.a === 1, "the surface " + surface + " is not opaque")
            const ratio = root.contrast(text, surface)
            verify(ratio >= 4.5, text + " on " + surface + ": contrast " + ratio.toFixed(2)
                   + " is below 4.5:1")
        }

        function test_a_number_field_drops_every_character_but_digits() {
            const field = createTemporaryObject(numberField, root)
            field.input.forceActiveFocus()
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_Minus)
            compare(field.text, "42")
            field.input.insert(field.input.length, "4x-2.")  // as a paste does
            compare(field.text, "4242")
        }

        function test_a_dropdown_hands_over_the_chosen_item() {
            const box = createTemporaryObject(dropdown, root)
            const chosen = []
            box.chosen.connect(item => chosen.push(item.name))
            box.value = box.items[0]
            compare(box.displayText, "Vulkan")
            box.activated(1)
            compare(chosen, ["DX12"])
        }

        function test_the_tooltip_shows_until_a_press_outside_hides_it() {
            const wrapper = createTemporaryObject(tooltipWrapper, root, { x: 300, y: 200 })
            const tip = findChild(wrapper, "oneTimeTooltip")
            tryVerify(() => tip.opened)
            mouseClick(root, 5, 5)
            tryVerify(() => !tip.visible)
            compare(wrapper.hidden, 1)
        }

        function test_the_first_click_on_the_button_hides_the_tooltip_and_acts() {
            const wrapper = createTemporaryObject(tooltipWrapper, root, { x: 300, y: 200 })
            const tip = findChild(wrapper, "oneTimeTooltip")
            tryVerify(() => tip.opened)
            mouseClick(findChild(wrapper, "wrappedButton"))
            tryVerify(() => !tip.visible)
            compare(wrapper.clicks, 1)
        }

        function test_the_tooltip_of_a_button_at_the_window_edge_stays_inside_the_window() {
            const wrapper = createTemporaryObject(tooltipWrapper, root, { x: root.width - 60, y: 200 })
            const tip = findChild(wrapper, "oneTimeTooltip")
            tryVerify(() => tip.opened)
            const right = tip.contentItem.mapToItem(root, tip.contentItem.width, 0).x
            verify(right <= root.width, "the bubble ends at " + right)
        }
    }
}
