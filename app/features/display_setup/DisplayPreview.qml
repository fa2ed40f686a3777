import QtQuick
import QtQuick.Shapes
import OrvelXr

// The drawing of one layout: monitors in front of the user (light) and neighbours (dark)
// peeking in from the edges; the ultrawide layout is one panel whose edges bow inwards.
Item {
    id: preview
    property int rows: 1
    property int columns: 1
    property bool ultrawide: false

    implicitWidth: ultrawide ? 210 : 150
    implicitHeight: 100
    clip: true

    // A soft halo around a rounded box: rings that grow outwards, each faint, so that their
    // sum is `strength` under the box and fades to nothing `spread` pixels out. Drawn by every
    // scene-graph backend, the software one included.
    component Halo: Item {
        id: halo
        property color color: "black"
        property real strength: 0.45
        property real spread: 6
        property real boxRadius: 14
        readonly property int rings: 6
        Repeater {
            model: halo.rings
            Rectangle {
                readonly property real grow: halo.spread * (index + 1) / halo.rings
                x: -grow
                y: -grow
                width: halo.width + 2 * grow
                height: halo.height + 2 * grow
                radius: halo.boxRadius + grow
                color: halo.color
                opacity: 1 - Math.pow(1 - halo.strength, 1 / halo.rings)
            }
        }
    }

    // One monitor: a front one glows, a neighbour is darker; both cast a shadow (black at 45
    // per cent, elevation 6). A tilted one turns about its vertical centre line in perspective,
    // its shadow with it.
    component Tile: Item {
        id: tile
        property bool front: true
        property real tilt: 0  // radians
        transform: Matrix4x4 { matrix: PreviewGeometry.tilt(tile.width, tile.height, tile.tilt) }
        Halo {
            x: 0
            y: 3
            width: parent.width
            height: parent.height
            spread: 7
        }
        Halo {
            visible: tile.front
            anchors.fill: parent
            color: "#E9DFFF"
            strength: 0.3
            spread: 4
        }
        Rectangle {
            id: face
            objectName: "previewTile"
            anchors.fill: parent
            radius: 14
            gradient: Gradient {
                GradientStop { position: 0; color: tile.front ? "#EDE4FF" : "#5B3FA8" }
                GradientStop { position: 1; color: tile.front ? "#B79CFF" : "#3A2677" }
            }
            border.color: tile.front ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(1, 1, 1, 0.2)
        }
    }

    // The ultrawide panel's outline (see PreviewGeometry.ultrawideOutline).
    component UltrawidePath: ShapePath {
        property var p: new Array(34).fill(0)
        startX: p[0]; startY: p[1]
        PathQuad { controlX: p[2]; controlY: p[3]; x: p[4]; y: p[5] }
        PathQuad { controlX: p[6]; controlY: p[7]; x: p[8]; y: p[9] }
        PathQuad { controlX: p[10]; controlY: p[11]; x: p[12]; y: p[13] }
        PathLine { x: p[16]; y: p[17] }
        PathQuad { controlX: p[18]; controlY: p[19]; x: p[20]; y: p[21] }
        PathQuad { controlX: p[22]; controlY: p[23]; x: p[24]; y: p[25] }
        PathQuad { controlX: p[26]; controlY: p[27]; x: p[28]; y: p[29] }
        PathLine { x: p[32]; y: p[33] }
    }

    // The ultrawide panel over its shadow: the same outline, dark, lower, its edge softened by
    // a wide faint line.
    Shape {
        visible: preview.ultrawide
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        UltrawidePath {
            p: curve.p
            strokeColor: Qt.rgba(0, 0, 0, 0.18)
            strokeWidth: 6
            fillColor: Qt.rgba(0, 0, 0, 0.45)
        }
    }
    Shape {
        id: curve
        visible: preview.ultrawide
        anchors.fill: parent
        readonly property var p: PreviewGeometry.ultrawideOutline(width, height)
        UltrawidePath {
            p: curve.p
            strokeColor: Qt.rgba(1, 1, 1, 0.28)
            strokeWidth: 1
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: 0; y2: curve.height
                GradientStop { position: 0; color: "#EDE4FF" }
                GradientStop { position: 1; color: "#B79CFF" }
            }
        }
    }

    // The grids: the middle row and column in front, a third row's or column's neighbours cut
    // by the edges; two columns stand side by side, both whole.
    Repeater {
        model: preview.ultrawide ? 0 : preview.rows * preview.columns
        Tile {
            readonly property int row: Math.floor(index / preview.columns)
            readonly property int column: index % preview.columns
            readonly property int frontRow: preview.rows === 3 ? 1 : 0
            readonly property int frontColumn: preview.columns === 3 ? 1 : 0
            readonly property real cellW: preview.columns === 1 ? preview.width * 0.8
                                          : preview.columns === 2 ? (preview.width - 24) / 2
                                          : preview.width * 0.62
            readonly property real cellH: preview.rows === 1 ? preview.height * 0.8 : preview.height * 0.42
            // A column of one: its middle (or top) one; three rows of two: the middle row; else
            // the middle (or left) column of every row.
            front: preview.columns === 1 ? row === frontRow
                   : preview.rows === 3 && preview.columns === 2 ? row === 1
                   : column === frontColumn
            // The right neighbour turns away to the right, the left one to the left.
            tilt: preview.columns === 3 && column !== frontColumn ? (column < frontColumn ? -0.9 : 0.9) : 0
            width: cellW
            height: cellH
            z: front ? 2 : 1
            // Three across: the neighbours lie partly under the front one and peek out past it.
            x: preview.columns === 2 ? 8 + column * (cellW + 8)
               : (preview.width - cellW) / 2 + (column - frontColumn) * cellW * 0.8
            y: (preview.height - cellH) / 2 + (row - frontRow) * (cellH + 6)
               - (preview.rows === 2 ? preview.height * 0.22 : 0)
        }
    }
}
