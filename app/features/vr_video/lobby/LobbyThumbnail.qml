import QtQuick
import QtQuick.Shapes
import OrvelXr

// An entry's picture: its local thumbnail while the file is there, else its thumbnail address,
// else (and whenever the image fails) a dark diagonal gradient with a faint video icon.
Item {
    id: thumbnail

    property var entry: null
    property real topRadius: 0
    property real bottomRadius: 0
    // Checked each time the thumbnail is made: a local file may have gone since the scan.
    readonly property url source: entry ? VrLobbyPanelRules.thumbnailSource(
                                              entry.thumbnailPath || "", entry.thumbnailUrl || "")
                                        : ""
    readonly property bool showsImage: image.status === Image.Ready

    Shape {
        id: fallback
        objectName: "thumbnailFallback"
        anchors.fill: parent
        visible: !thumbnail.showsImage
        readonly property real t: Math.min(thumbnail.topRadius, width / 2, height / 2)
        readonly property real b: Math.min(thumbnail.bottomRadius, width / 2, height / 2)
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: fallback.width; y2: fallback.height
                GradientStop { position: 0; color: "#2a3142" }
                GradientStop { position: 1; color: "#0d1018" }
            }
            startX: 0; startY: fallback.t
            PathArc { x: fallback.t; y: 0; radiusX: fallback.t; radiusY: fallback.t }
            PathLine { x: fallback.width - fallback.t; y: 0 }
            PathArc { x: fallback.width; y: fallback.t; radiusX: fallback.t; radiusY: fallback.t }
            PathLine { x: fallback.width; y: fallback.height - fallback.b }
            PathArc {
                x: fallback.width - fallback.b; y: fallback.height
                radiusX: fallback.b; radiusY: fallback.b
            }
            PathLine { x: fallback.b; y: fallback.height }
            PathArc { x: 0; y: fallback.height - fallback.b; radiusX: fallback.b; radiusY: fallback.b }
            PathLine { x: 0; y: fallback.t }
        }
        // The faint video icon: a play sign in a ring.
        Rectangle {
            anchors.centerIn: parent
            width: Math.max(18, Math.min(fallback.width, fallback.height) * 0.3)
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Qt.rgba(1, 1, 1, 0.18)
            Text {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: parent.width * 0.04
                text: "▶"
                color: Qt.rgba(1, 1, 1, 0.2)
                font.pixelSize: parent.width * 0.4
            }
        }
    }

    Image {
        id: image
        objectName: "thumbnailImage"
        anchors.fill: parent
        source: thumbnail.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        clip: true
        visible: thumbnail.showsImage
    }
}
