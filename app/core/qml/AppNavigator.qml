import QtQuick
import QtQuick.Controls

// The root navigator: the stack operations the router calls, each page remembering the serial
// its push was given so that its result reaches the one who pushed it.
StackView {
    id: stack

    property var serials: []

    function pushPage(url, properties, animated, serial) {
        stack.push(url, properties, animated ? StackView.PushTransition : StackView.Immediate)
        serials.push(serial)
    }
    function replaceAll(url, properties, animated) {
        stack.clear(StackView.Immediate)
        serials = []
        stack.push(url, properties, animated ? StackView.ReplaceTransition : StackView.Immediate)
        serials.push(0)
    }
    function popPage() {
        if (stack.depth <= 1)
            return 0
        stack.pop()
        return serials.pop()
    }
}
