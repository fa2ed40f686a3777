import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import OrvelXr

// The axis pairing editor: glasses axes on the left, camera axes on the right, a wire from each
// camera axis to the glasses axis that drives it. Tap a glasses node, then a camera node.
ColumnLayout {
    id: editor

    property GlassesSettingsController controller: null
    readonly property string selected: controller ? controller.selectedAxis : ""
    readonly property var axes: ["yaw", "pitch", "roll"]
    readonly property var colors: ({ "yaw": "#8B5CF6", "pitch": "#06B6D4", "roll": "#F59E0B" })

    function axisName(axis) {
        return axis === "pitch" ? S.current.commonPitch
             : axis === "roll" ? S.current.commonRoll : S.current.commonYaw
    }
    function colorOf(axis) { return colors[axis] !== undefined ? colors[axis] : colors.yaw }
    // The axis colour at a quarter opacity ("#AARRGGBB").
    function tintOf(axis) { return "#40" + colorOf(axis).substring(1) }

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Label {
            text: editor.selected.length > 0 ? "\u261D" : "\u24D8"
            textFormat: Text.PlainText
        }
        Label {
            objectName: "pairingHint"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            opacity: 0.8
            text: editor.selected.length > 0
                  ? S.current.format("arTapNodeToJoinWith", editor.selected.toUpperCase())
                  : S.current.arTapGlassesNodeToJoin
        }
    }

    Item {
        id: box
        Layout.fillWidth: true
        implicitHeight: 125
        readonly property real columnWidth: (width - 45) / 2

        // The wires, redrawn when the pairs or the selection change.
        Repeater {
            model: editor.controller && box.width > 0
                   ? (editor.controller.drivers, editor.selected,
                      editor.controller.wireList(box.width, box.height)) : []
            delegate: Shape {
                required property var modelData
                anchors.fill: parent
                ShapePath {
                    strokeColor: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b,
                                         modelData.selected ? 0.3 : 0)
                    strokeWidth: modelData.selected ? 6 : 0
                    fillColor: "transparent"
                    startX: modelData.x0; startY: modelData.y0
                    PathCubic {
                        x: modelData.x1; y: modelData.y1
                        control1X: modelData.c1x; control1Y: modelData.c1y
                        control2X: modelData.c2x; control2Y: modelData.c2y
                    }
                }
                ShapePath {
                    strokeColor: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b,
                                         modelData.selected ? 1 : 0.85)
                    strokeWidth: modelData.selected ? 3 : 2
                    fillColor: "transparent"
                    startX: modelData.x0; startY: modelData.y0
                    PathCubic {
                        x: modelData.x1; y: modelData.y1
                        control1X: modelData.c1x; control1Y: modelData.c1y
                        control2X: modelData.c2x; control2Y: modelData.c2y
                    }
                }
                Repeater {
                    model: [[modelData.x0, modelData.y0], [modelData.x1, modelData.y1]]
                    Rectangle {
                        required property var modelData
                        readonly property real r: parent.modelData.selected ? 3.5 : 2.5
                        x: modelData[0] - r; y: modelData[1] - r
                        width: 2 * r; height: 2 * r; radius: r
                        color: parent.modelData.color
                    }
                }
            }
        }

        // The glasses nodes.
        Column {
            x: 0
            width: box.columnWidth
            spacing: (box.height - 102) / 2
            Repeater {
                model: editor.axes
                delegate: Rectangle {
                    required property string modelData
                    readonly property bool isSelected: editor.selected === modelData
                    objectName: "glassesNode_" + modelData
                    width: box.columnWidth
                    height: 34
                    radius: 8
                    color: isSelected ? editor.tintOf(modelData)
                                      : Qt.rgba(1, 1, 1, 0.06)
                    border.color: isSelected ? editor.colorOf(modelData) : Qt.rgba(1, 1, 1, 0.15)
                    border.width: isSelected ? 2 : 1
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 10
                        spacing: 8
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10; height: 10; radius: 5
                            color: editor.colorOf(modelData)
                        }
                        Label {
                            text: editor.axisName(modelData) + " " + S.current.arGlassesSuffix
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: editor.controller.tapGlassesNode(modelData, editor.enabled)
                    }
                }
            }
        }

        // The camera nodes, each in the colour of the glasses axis that drives it.
        Column {
            x: box.columnWidth + 45
            width: box.columnWidth
            spacing: (box.height - 102) / 2
            Repeater {
                model: editor.axes
                delegate: Rectangle {
                    required property string modelData
                    required property int index
                    readonly property string driver: editor.controller
                                                     ? editor.controller.drivers[index] : modelData
                    objectName: "cameraNode_" + modelData
                    width: box.columnWidth
                    height: 34
                    radius: 8
                    color: editor.selected.length > 0 ? Qt.rgba(1, 1, 1, 0.14)
                                                      : Qt.rgba(1, 1, 1, 0.06)
                    border.color: editor.selected.length > 0 ? Qt.rgba(1, 1, 1, 0.5)
                                                             : Qt.rgba(1, 1, 1, 0.15)
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 10
                        spacing: 8
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10; height: 10; radius: 5
                            color: editor.colorOf(driver)
                        }
                        Label {
                            text: editor.axisName(modelData)
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: editor.controller.tapCameraNode(modelData, editor.enabled)
                    }
                }
            }
        }
    }
}
