import QtQuick
import QtQuick.Controls
import OrvelXr

// The controller's media played by libmpv on the desktop, projected for the viewing direction.
// Without OpenGL (the software renderer) there is no engine to draw, and the view stays black.
Rectangle {
    id: root

    property Vr360PlayerController controller
    // What the view's engine item and state are, for tests and the benchmark.
    readonly property alias loaded: loader.item
    readonly property bool openGl: GraphicsInfo.api === GraphicsInfo.OpenGL

    // The projection covers the view with opaque pixels; a black fill under it would only be
    // painted over.
    color: loader.item && loader.item.projecting ? "transparent" : "black"
    objectName: "desktopVr360View"

    Loader {
        id: loader
        anchors.fill: parent
        active: root.openGl
        sourceComponent: Item {
            property alias mpv: mpv
            property alias viewState: viewState
            readonly property bool projecting: projection.visible

            MpvItem {
                id: mpv
                anchors.fill: parent
                objectName: "vr360Engine"
                title: "vr360_player"
            }

            DesktopVr360State {
                id: viewState
                // A program that does not load leaves the projection to the engine's hook shader.
                fragmentProgram: projection.status !== ShaderEffect.Error
                item: mpv
                controller: root.controller
            }

            ShaderEffect {
                id: projection
                objectName: "vr360Projection"
                anchors.fill: parent
                visible: viewState.fragmentPathReady && !viewState.plainVideo
                // Every pixel it writes is opaque (black beyond a half sphere or a flat frame),
                // so nothing under it needs to be read and blended.
                blending: false
                property variant source: mpv
                property real canvasWidth: width
                property real canvasHeight: height
                property real yaw: viewState.yaw
                property real pitch: viewState.pitch
                property real roll: viewState.roll
                property real fov: viewState.fov
                property real eyeMode: viewState.eyeMode
                property real coverageMode: viewState.coverageMode
                property real isSplit: viewState.split ? 1 : 0
                property real videoAspect: viewState.videoAspect
                property real flipY: 0
                fragmentShader: "qrc:/OrvelXr/features/vr_video/shaders/vr360.frag.qsb"
            }

            // The line between the two eyes' halves.
            Rectangle {
                visible: viewState.split && (projection.visible || !viewState.fragmentPathReady)
                width: 1.5
                height: parent.height
                x: (parent.width - width) / 2
                color: Qt.rgba(1, 1, 1, 0.24)
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: !root.openGl || loader.status !== Loader.Ready
        visible: running
    }
}
