import QtQuick
import QtQuick.Controls
import QtQuick3D
import OrvelXr

// The playing video on the screen of a 3D cinema, seen from a seat; the camera follows the
// controller's viewing direction, and the room is lit by `brightness` (0 dim to 1 lit).
Rectangle {
    id: root

    property Vr360PlayerController controller
    property real brightness: 0.5
    readonly property bool openGl: GraphicsInfo.api === GraphicsInfo.OpenGL
    readonly property alias sceneVideo: sceneVideo

    color: "black"
    clip: true
    objectName: "vrTheaterView"

    VrTheaterState {
        id: theater
        controller: root.controller
        brightness: root.brightness
    }

    Component.onCompleted: if (root.openGl) theater.start()

    Vr360SceneVideo {
        id: sceneVideo
        controller: root.controller
        item: engine
        viewAspect: root.width / Math.max(root.height, 1)
    }

    // The scene renders at no more than 1.25 device pixels per logical pixel: on a denser screen
    // it is drawn smaller and scaled up.
    readonly property real renderShrink: Math.min(Screen.devicePixelRatio, 1.25)
                                         / Math.max(Screen.devicePixelRatio, 1e-3)

    View3D {
        id: view
        objectName: "theaterScene"
        width: root.width * root.renderShrink
        height: root.height * root.renderShrink
        scale: 1 / root.renderShrink
        transformOrigin: Item.TopLeft
        visible: theater.ready
        renderMode: View3D.Offscreen

        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "black"
        }

        PerspectiveCamera {
            position: Qt.vector3d(0, 2.3, 12)
            rotation: sceneVideo.cameraRotation
            fieldOfView: sceneVideo.cameraFov
            clipNear: 0.05
            clipFar: 200
        }

        Loader3D {
            sourceComponent: theater.cinema
        }

        // The screen. Its quad faces -Z with the frame's top-left at texture (0, 0); in Qt Quick 3D
        // (v up, the quad's front seen from the seat without a turn) it is shown unturned with the
        // texture flipped vertically, which puts the frame upright and unmirrored before the seat.
        Model {
            objectName: "theaterScreen"
            position: Qt.vector3d(0, 3.7, 0.08)
            geometry: VideoGeometry {
                quadWidth: sceneVideo.screenWidth
                quadHeight: sceneVideo.screenHeight
            }
            materials: DefaultMaterial {
                lighting: DefaultMaterial.NoLighting
                cullMode: Material.NoCulling
                diffuseMap: Texture {
                    // The scene video's engine, drawn at the video's size (at most 1920 x 1080) into
                    // a plain item that Qt Quick 3D renders as the texture (an engine item handed
                    // over directly crashes Qt Quick 3D 6.4's synchronisation).
                    sourceItem: Item {
                        id: frame
                        width: Math.max(engine.frameWidth, 16)
                        height: Math.max(engine.frameHeight, 9)
                        MpvItem {
                            id: engine
                            readonly property size fitted: engine.videoSize.width > 0 ? engine.videoSize : Qt.size(16, 9)
                            readonly property real fit: Math.min(1920 / fitted.width, 1080 / fitted.height, 1)
                            readonly property int frameWidth: Math.round(fitted.width * fit)
                            readonly property int frameHeight: Math.round(fitted.height * fit)
                            anchors.fill: parent
                        }
                    }
                    flipV: true
                    positionU: sceneVideo.eyeOffsetU
                    positionV: sceneVideo.eyeOffsetV
                    scaleU: sceneVideo.eyeScaleU
                    scaleV: sceneVideo.eyeScaleV
                }
            }
        }

        // Range 30 as a fade that leaves a tenth of the light at 30 units.
        PointLight {
            position: Qt.vector3d(0, 3.7, 2)
            color: Qt.rgba(0.6, 0.8, 1.0, 1)
            brightness: theater.glow
            quadraticFade: 100
        }
        Repeater3D {
            model: [6, 14, 22]
            delegate: PointLight {
                required property var modelData
                position: Qt.vector3d(0, 9, modelData)
                color: Qt.rgba(1.0, 0.95, 0.85, 1)
                brightness: theater.ceiling
                quadraticFade: 100
            }
        }
        // Direction (0, -15, -10).
        DirectionalLight {
            eulerRotation.x: -56.31
            color: Qt.rgba(1.0, 0.98, 0.93, 1)
            brightness: theater.directional
            ambientColor: Qt.rgba(theater.ambient, theater.ambient, theater.ambient, 1)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: !theater.ready && theater.error === ""
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - 48
        visible: theater.error !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: "#ff5370"
        text: "Theater mode failed to start:\n" + theater.error
    }
}
