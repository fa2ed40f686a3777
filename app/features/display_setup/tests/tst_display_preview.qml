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

    Component { id: layoutPreview; DisplayPreview {} }

    TestCase {
        name: "DisplayPreview"
        when: windowShown

        function test_previews_take_their_boxes() {
            compare(grid.implicitWidth, 150)
            compare(curved.implicitWidth, 210)
            compare(grid.implicitHeight, 100)
        }

        // Layouts of one or two columns show every monitor whole inside the box.
        function test_every_monitor_of_a_narrow_layout_is_whole_data() {
            return [
                { tag: "1x1", rows: 1, columns: 1 },
                { tag: "1x2", rows: 1, columns: 2 },
                { tag: "2x1", rows: 2, columns: 1 },
                { tag: "2x2", rows: 2, columns: 2 },
            ]
        }
        function test_every_monitor_of_a_narrow_layout_is_whole(data) {
            const preview = createTemporaryObject(layoutPreview, root,
                                                  { rows: data.rows, columns: data.columns })
            waitForRendering(preview)
            let faces = 0
            for (let i = 0; i < preview.children.length; ++i) {
                const tile = preview.children[i]
                if (tile.front === undefined) continue
                ++faces
                verify(tile.x >= 0 && tile.x + tile.width <= preview.width,
                       "a monitor spans " + tile.x + " to " + (tile.x + tile.width))
                verify(tile.y >= 0 && tile.y + tile.height <= preview.height,
                       "a monitor spans rows " + tile.y + " to " + (tile.y + tile.height))
            }
            compare(faces, data.rows * data.columns)
        }
    }
}
