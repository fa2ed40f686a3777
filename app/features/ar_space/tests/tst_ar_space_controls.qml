import QtQuick
import QtQuick.Controls
import QtTest
import OrvelXr

// The move pad's buttons count while held.
Item {
    id: root
    width: 400
    height: 300

    MoveButton {
        id: move
        x: 10
        y: 10
        glyph: "\u2191"
    }
    SignalSpy { id: downs; target: move; signalName: "pressedDown" }
    SignalSpy { id: ups; target: move; signalName: "releasedUp" }

    TestCase {
        name: "ArSpaceControls"
        when: windowShown

        function test_a_move_button_reports_press_and_release_not_taps() {
            mousePress(move, 18, 18)
            compare(downs.count, 1)
            compare(ups.count, 0)
            mouseRelease(move, 18, 18)
            compare(ups.count, 1)
        }
    }
}
