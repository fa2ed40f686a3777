import QtQuick
import QtQuick.Controls

// The root navigator: the stack operations the router calls, each page remembering the serial
// its push was given so that its result reaches the one who pushed it. A page that leaves through
// the stack itself (a back button calling StackView.pop) is reported too, so that its push
// completes.
StackView {
    id: stack

    property var serials: []

    signal pageLeft(int serial)

    // Escape, the back key (Alt+Left) and the mouse's back button close the top page. A page
    // that uses Escape itself accepts it first; keys and clicks in dialogs never reach here.
    focus: true
    function goBack() {
        if (stack.depth > 1 && !stack.busy)
            stack.pop()
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back
                || event.matches(StandardKey.Back)) {
            event.accepted = true
            stack.goBack()
        }
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: stack.goBack()
    }

    onDepthChanged: {
        while (serials.length > stack.depth)
            stack.pageLeft(serials.pop())
    }

    function pushPage(url, properties, animated, serial) {
        stack.push(url, properties, animated ? StackView.PushTransition : StackView.Immediate)
        serials.push(serial)
    }
    function replaceAll(url, properties, animated) {
        serials = []
        stack.clear(StackView.Immediate)
        stack.push(url, properties, animated ? StackView.ReplaceTransition : StackView.Immediate)
        serials.push(0)
    }
    function popPage() {
        if (stack.depth <= 1)
            return 0
        const serial = serials.pop()
        stack.pop()
        return serial
    }
}
