import QtQuick
import QtQuick3D

// The cinema the theater hangs its screen in, built from Qt Quick 3D's primitives (which are 100
// units wide): the floor is y = 0 and the screen wall faces +Z; rows of seats rise towards z = 20.
Node {
    id: room

    component Block: Model {
        property vector3d size: Qt.vector3d(1, 1, 1)
        property color tint: "#303030"
        source: "#Cube"
        scale: Qt.vector3d(size.x / 100, size.y / 100, size.z / 100)
        materials: DefaultMaterial {
            diffuseColor: tint
        }
    }

    // Floor, ceiling and walls.
    Block { position: Qt.vector3d(0, -0.05, 12); size: Qt.vector3d(26, 0.1, 30); tint: "#4a1a1e" }
    Block { position: Qt.vector3d(0, 10.05, 12); size: Qt.vector3d(26, 0.1, 30); tint: "#1c1c22" }
    Block { position: Qt.vector3d(0, 5, -0.6); size: Qt.vector3d(26, 10, 0.2); tint: "#15151a" }
    Block { position: Qt.vector3d(0, 5, 27); size: Qt.vector3d(26, 10, 0.2); tint: "#20161a" }
    Block { position: Qt.vector3d(-13, 5, 12); size: Qt.vector3d(0.2, 10, 30); tint: "#3a1d24" }
    Block { position: Qt.vector3d(13, 5, 12); size: Qt.vector3d(0.2, 10, 30); tint: "#3a1d24" }

    // The black masking around the screen.
    Block { position: Qt.vector3d(0, 3.7, -0.02); size: Qt.vector3d(13.2, 6.2, 0.1); tint: "#050505" }
    // The stage below it.
    Block { position: Qt.vector3d(0, 0.3, 1.2); size: Qt.vector3d(24, 0.6, 2.4); tint: "#2a1414" }

    // Rows of seats on steps that rise towards the back; the seat of the view is in the row at
    // z = 12, whose floor is y = 0.6, so the eye (y = 2.3) looks over the rows in front.
    Repeater3D {
        model: 6
        delegate: Node {
            required property int index
            position: Qt.vector3d(0, index * 0.3, 7 + index * 2.5)
            Block { position: Qt.vector3d(0, -index * 0.15 - 0.05, 0); size: Qt.vector3d(20, index * 0.3 + 0.1, 2.5); tint: "#2b1b1b" }
            Repeater3D {
                model: 12
                delegate: Node {
                    required property int index
                    position: Qt.vector3d(-8.8 + index * 1.6, 0, 0)
                    Block { position: Qt.vector3d(0, 0.22, 0); size: Qt.vector3d(1.3, 0.45, 0.9); tint: "#8b1a22" }
                    Block { position: Qt.vector3d(0, 0.6, 0.45); size: Qt.vector3d(1.3, 1.0, 0.15); tint: "#8b1a22" }
                }
            }
        }
    }
}
