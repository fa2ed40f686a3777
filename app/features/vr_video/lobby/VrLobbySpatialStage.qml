import QtQuick
import OrvelXr

// The spatial lobby's three wings standing as panels in a room around the viewer, drawn in
// perspective for the head pose; pointer input reaches every control where it is drawn. Fills the
// space it is given.
Item {
    id: stage

    property VrLobbyHeadPoseHolder headPose: null
    property real fov: 82
    property real distance: 1
    property Component leftWing: null
    property Component centreWing: null
    property Component rightWing: null

    // Only the wings' own controls are for assistive tools.
    Accessible.ignored: true

    VrLobbyStageModel {
        id: stageModel
        stageWidth: stage.width
        stageHeight: stage.height
        fov: stage.fov
        distance: stage.distance
        headPose: stage.headPose
    }

    // Each panel stands at the stage's top-left corner; its transform carries it to where it is
    // drawn. The cached layer lets a new pose re-composite it without repainting its contents, and
    // a hidden panel keeps its state but is neither drawn nor hit-tested.
    component Panel: Item {
        id: panel
        property matrix4x4 panelTransform
        property alias sourceComponent: wing.sourceComponent
        property real panelWidth
        property real panelHeight
        // The layer also holds what a wing draws just outside its bounds (its frame's shadow).
        readonly property real bleed: 16
        width: panelWidth + 2 * bleed
        height: panelHeight + 2 * bleed
        layer.enabled: true
        layer.smooth: true
        transform: [
            Translate {
                x: -panel.bleed
                y: -panel.bleed
            },
            Matrix4x4 {
                matrix: panel.panelTransform
            }
        ]
        Loader {
            id: wing
            x: panel.bleed
            y: panel.bleed
            width: panel.panelWidth
            height: panel.panelHeight
        }
    }

    // Painted left, right, centre: the centre is on top where panels overlap and the first to
    // receive pointer events.
    Panel {
        objectName: "leftPanel"
        panelWidth: stageModel.leftWidth
        panelHeight: stageModel.panelHeight
        visible: stageModel.leftVisible
        panelTransform: stageModel.leftTransform
        sourceComponent: stage.leftWing
    }
    Panel {
        objectName: "rightPanel"
        panelWidth: stageModel.rightWidth
        panelHeight: stageModel.panelHeight
        visible: stageModel.rightVisible
        panelTransform: stageModel.rightTransform
        sourceComponent: stage.rightWing
    }
    Panel {
        objectName: "centrePanel"
        panelWidth: stageModel.centreWidth
        panelHeight: stageModel.panelHeight
        visible: stageModel.centreVisible
        panelTransform: stageModel.centreTransform
        sourceComponent: stage.centreWing
    }
}
