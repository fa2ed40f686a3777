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

    component Tile: Rectangle {
        property bool front: true
        property real tilt: 0
        radius: 14
        gradient: Gradient {
            GradientStop { position: 0; color: front ? "#EDE4FF" : "#5B3FA8" }
            GradientStop { position: 1; color: front ? "#B79CFF" : "#3A2677" }
        }
        border.color: front ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(1, 1, 1, 0.2)
        transform: Rotation {
            origin.x: width / 2
            origin.y: height / 2
            axis { x: 0; y: 1; z: 0 }
            angle: tilt * 180 / Math.PI
        }
    }

    // The ultrawide panel.
    Shape {
        id: curve
        visible: preview.ultrawide
        anchors.fill: parent
        readonly property var p: PreviewGeometry.ultrawideOutline(width, height)
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.28)
            strokeWidth: 1
            fillColor: "#D9C9FF"
            startX: curve.p[0]; startY: curve.p[1]
            PathQuad { controlX: curve.p[2]; controlY: curve.p[3]; x: curve.p[4]; y: curve.p[5] }
            PathQuad { controlX: curve.p[6]; controlY: curve.p[7]; x: curve.p[8]; y: curve.p[9] }
            PathQuad { controlX: curve.p[10]; controlY: curve.p[11]; x: curve.p[12]; y: curve.p[13] }
            PathLine { x: curve.p[16]; y: curve.p[17] }
            PathQuad { controlX: curve.p[18]; controlY: curve.p[19]; x: curve.p[20]; y: curve.p[21] }
            PathQuad { controlX: curve.p[22]; controlY: curve.p[23]; x: curve.p[24]; y: curve.p[25] }
            PathQuad { controlX: curve.p[26]; controlY: curve.p[27]; x: curve.p[28]; y: curve.p[29] }
            PathLine { x: curve.p[32]; y: curve.p[33] }
        }
    }

    // The grids: the middle row and column in front, their neighbours cut by the edges.
    Repeater {
        model: preview.ultrawide ? 0 : preview.rows * preview.columns
        Tile {
            readonly property int row: Math.floor(index / preview.columns)
            readonly property int column: index % preview.columns
            readonly property int frontRow: preview.rows === 3 ? 1 : 0
            readonly property int frontColumn: preview.columns === 3 ? 1 : 0
            readonly property real cellW: preview.columns === 1 ? preview.width * 0.8 : preview.width * 0.62
            readonly property real cellH: preview.rows === 1 ? preview.height * 0.8 : preview.height * 0.42
            // A column of one: its middle (or top) one; three rows of two: the middle row; else
            // the middle (or left) column of every row.
            front: preview.columns === 1 ? row === frontRow
                   : preview.rows === 3 && preview.columns === 2 ? row === 1
                   : column === frontColumn
            tilt: preview.columns === 3 && column !== frontColumn ? (column < frontColumn ? -0.9 : 0.9) * 0.4 : 0
            width: cellW
            height: cellH
            z: front ? 2 : 1
            x: (preview.width - cellW) / 2 + (column - frontColumn) * (cellW + 8)
               - (preview.columns === 2 ? preview.width * 0.12 : 0)
            y: (preview.height - cellH) / 2 + (row - frontRow) * (cellH + 6)
               - (preview.rows === 2 ? preview.height * 0.22 : 0)
        }
    }
}
