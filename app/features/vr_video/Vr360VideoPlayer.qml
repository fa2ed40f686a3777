import QtQuick
import OrvelXr

// What plays while a video is open: the viewport (the desktop 360 view unless the host gives
// another, such as the theater), the HUD above it, and the pointer rules that turn the view.
Item {
    id: root

    property Vr360PlayerController controller
    // Built with `controller` set; absent: the desktop 360 view.
    property Component viewport: null
    property Component hud: null

    objectName: "vr360VideoPlayer"

    Vr360PlayerInput {
        id: input
        controller: root.controller
    }

    Loader {
        id: viewportLoader
        anchors.fill: parent
        sourceComponent: root.viewport !== null ? root.viewport : desktopView
        onLoaded: if (item.hasOwnProperty("controller")) item.controller = Qt.binding(() => root.controller)
    }

    Component {
        id: desktopView
        DesktopVr360View {}
    }

    PinchHandler {
        id: pinch
        target: null
        property real lastX: 0
        property real lastY: 0
        onActiveChanged: if (active) {
            input.scaleStarted();
            lastX = centroid.position.x;
            lastY = centroid.position.y;
        }
        onActiveScaleChanged: input.scaleUpdated(activeScale, 2, 0, 0)
    }

    DragHandler {
        id: drag
        target: null
        property real lastX: 0
        property real lastY: 0
        onActiveChanged: if (active) {
            input.scaleStarted();
            lastX = centroid.position.x;
            lastY = centroid.position.y;
        }
        onCentroidChanged: if (active) {
            input.scaleUpdated(1, 1, centroid.position.x - lastX, centroid.position.y - lastY);
            lastX = centroid.position.x;
            lastY = centroid.position.y;
        }
    }

    WheelHandler {
        target: null
        onWheel: event => input.wheel(event.angleDelta.y)
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.hud
    }
}
