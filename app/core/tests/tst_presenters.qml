import QtQuick
import QtQuick.Controls
import QtTest
import OrvelXr

Item {
    id: root
    width: 900
    height: 630

    PresenterHost {
        id: host
    }

    TestCase {
        name: "Presenters"
        when: windowShown

        // The popups of the newest dialog.
        function newest() {
            const repeater = findChild(host, "dialogRepeater")
            return repeater.itemAt(repeater.count - 1)
        }

        function cleanup() {
            while (UI.messages.showing)
                UI.messages.dismiss()
            for (const route of UI.dialogs)
                route.close()
            tryVerify(() => UI.dialogs.length === 0)
        }

        function test_an_error_shows_its_cut_text_in_red_with_white_letters() {
            UI.showError("e".repeat(401))
            const snack = findChild(host, "messageBarSnack")
            tryVerify(() => snack.visible)
            compare(snack.color, AppColors.error)
            const text = findChild(host, "messageBarText")
            compare(text.text, "e".repeat(400) + "...")
            compare(text.color, Qt.color("white"))
        }

        function test_a_warning_is_yellow_with_black_letters_and_success_green() {
            UI.showWarning("Low battery", 5000)
            const snack = findChild(host, "messageBarSnack")
            compare(snack.color, AppColors.warning)
            compare(findChild(host, "messageBarText").color, Qt.color("black"))
            UI.showSuccess("s".repeat(450))
            UI.messages.dismiss()
            compare(snack.color, AppColors.success)
            compare(findChild(host, "messageBarText").text, "s".repeat(450))
        }

        function test_the_same_error_twice_shows_once_and_a_click_dismisses_it() {
            UI.showError("No glasses found")
            UI.showError("No glasses found")
            const snack = findChild(host, "messageBarSnack")
            tryVerify(() => snack.visible && snack.width > 0)
            mouseClick(snack)
            verify(!UI.messages.showing)
        }

        function test_the_notice_bar_spans_the_window_a_ninth_of_its_height() {
            UI.showBottomSheet("Connected", 5000)
            const notice = findChild(host, "messageBarNotice")
            tryVerify(() => notice.visible)
            compare(notice.width, root.width)
            compare(notice.height, root.height / 9)
            verify(!findChild(host, "messageBarSnack").visible)
        }

        function test_a_confirmation_dialog_shows_cancel_then_ok_and_closes_on_ok() {
            UI.showConfirmation("Remove", "<b>Remove</b> the display?")
            compare(UI.dialogs.length, 1)
            const dialog = newest().alert
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Remove")
            compare(dialog.contentItem.textFormat, Text.PlainText)
            const cancel = findChild(dialog.footer, "dialogAction0")
            const ok = findChild(dialog.footer, "dialogAction1")
            compare(cancel.text, CommonTexts.texts.actionCancel)
            compare(ok.text, CommonTexts.texts.actionOk)
            verify(cancel.x < ok.x)
            mouseClick(ok)
            tryVerify(() => UI.dialogs.length === 0)
        }

        function test_a_click_outside_closes_a_confirmation_dialog() {
            UI.showConfirmation("Title", "Message")
            const dialog = newest().alert
            tryVerify(() => dialog.opened)
            mouseClick(root, 5, 5)
            tryVerify(() => UI.dialogs.length === 0)
        }

        function test_the_progress_indicator_ignores_clicks_until_it_is_closed() {
            const route = UI.showProgress("Removing virtual displays")
            verify(route !== null)
            const progress = newest().progress
            tryVerify(() => progress.opened)
            mouseClick(root, 5, 5)
            wait(50)
            compare(UI.dialogs.length, 1)
            verify(progress.visible)
            route.close()
            tryVerify(() => UI.dialogs.length === 0)
        }
    }
}
