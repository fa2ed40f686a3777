import QtQuick
import QtTest
import OrvelXr

// The layout previews draw their monitors in boxes of their own size.
Item {
    id: root
    width: 400
    height: 300

    DisplayPreview {
        id: grid
        x: 100
        y: 10
        rows: 2
        columns: 2
    }
    DisplayPreview {
        id: curved
        x: 100
        y: 150
        ultrawide: true
    }

    TestCase {
        name: "DisplayPreview"
        when: windowShown

        function test_previews_take_their_boxes() {
            compare(grid.implicitWidth, 150)
            compare(curved.implicitWidth, 210)
            compare(grid.implicitHeight, 100)
        }
    }
}
