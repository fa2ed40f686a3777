import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The app mover dialog: the target display, the search field, the open windows and installed
// applications, and the key badges with the move-all button. Texts are fixed English.
Rectangle {
    id: dialog
    objectName: "AppMoverDialog"

    property AppMoverDialogController controller: null
    readonly property bool ready: controller !== null

    implicitWidth: 580
    implicitHeight: 500
    width: 580
    height: 500
    radius: 16
    clip: true
    color: "#2A1B4D"
    border.color: Qt.rgba(1, 1, 1, 0.18)

    function handleKey(event) {
        if (!dialog.ready || event.isAutoRepeat) return
        if (dialog.controller.keyPressed(event.key)) event.accepted = true
    }
    Keys.onPressed: function(event) { dialog.handleKey(event) }

    Connections {
        target: dialog.controller
        function onSelectionMoved(index) {
            if (!list.visible) return
            scroll.to = Math.max(0, Math.min(index * 56, list.contentHeight - list.height))
            scroll.restart()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        // Header: the target, the shortcut and the close button.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label { text: "\u2750"; textFormat: Text.PlainText; font.pixelSize: 20 }
            Label { text: "Target: "; textFormat: Text.PlainText; font.bold: true }
            Label {
                objectName: "targetLabel"
                visible: dialog.ready && dialog.controller.targetLabels.length < 2
                Layout.fillWidth: true
                text: dialog.ready ? dialog.controller.selectedTargetLabel : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            ComboBox {
                objectName: "targetChoice"
                visible: dialog.ready && dialog.controller.targetLabels.length >= 2
                Layout.fillWidth: true
                model: dialog.ready ? dialog.controller.targetLabels : []
                currentIndex: dialog.ready ? dialog.controller.shownTarget : 0
                onActivated: function(index) { dialog.controller.chooseTarget(index) }
            }
            AppMoverShortcutButton {}
            BarIconButton {
                glyph: "\u2715"
                iconColor: "white"
                onClicked: dialog.controller.closeByUser()
            }
        }

        TextField {
            id: search
            objectName: "appMoverSearch"
            Layout.fillWidth: true
            Layout.maximumWidth: parent.width
            placeholderText: "Search open windows or apps..."
            leftPadding: 36
            focus: true
            Component.onCompleted: forceActiveFocus()
            onTextChanged: if (dialog.ready) dialog.controller.setQuery(text)
            Keys.onPressed: function(event) { dialog.handleKey(event) }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                text: "\u2315"
                textFormat: Text.PlainText
                font.pixelSize: 18
                opacity: 0.7
            }
            ToolButton {
                visible: search.text.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2715"
                onClicked: search.clear()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: !dialog.ready || dialog.controller.loading
                running: visible
            }
            Label {
                objectName: "appMoverEmpty"
                anchors.centerIn: parent
                visible: dialog.ready && !dialog.controller.loading && dialog.controller.totalItems === 0
                text: dialog.ready ? dialog.controller.emptyText : ""
                textFormat: Text.PlainText
                opacity: 0.75
            }
            ListView {
                id: list
                objectName: "appMoverList"
                anchors.fill: parent
                clip: true
                visible: dialog.ready && !dialog.controller.loading && dialog.controller.totalItems > 0
                model: dialog.ready ? dialog.controller.rows : []
                // Shown whenever rows lie below the fold, so a cut-off list does not look complete.
                ScrollBar.vertical: ScrollBar {
                    id: listBar
                    objectName: "appMoverScrollBar"
                    policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }
                NumberAnimation {
                    id: scroll
                    target: list
                    property: "contentY"
                    duration: 100
                    easing.type: Easing.OutCubic
                }
                delegate: Loader {
                    required property var modelData
                    width: ListView.view.width - (listBar.visible ? listBar.width : 0)
                    sourceComponent: modelData.type === "header" ? headerRow : itemRow
                    property var row: modelData
                }
            }
        }

        // Footer: the key badges and the move-all button.
        RowLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: parent.width
            spacing: 8
            Repeater {
                model: [["\u2191\u2193", "Navigate"], ["Enter", "Bring to Display"], ["Esc", "Close"]]
                delegate: RowLayout {
                    required property var modelData
                    spacing: 4
                    Rectangle {
                        implicitWidth: cap.implicitWidth + 12
                        implicitHeight: 22
                        radius: 4
                        color: Qt.rgba(1, 1, 1, 0.12)
                        border.color: Qt.rgba(1, 1, 1, 0.3)
                        Label { id: cap; anchors.centerIn: parent; text: modelData[0]; textFormat: Text.PlainText; font.pixelSize: 11 }
                    }
                    Label { text: modelData[1]; textFormat: Text.PlainText; font.pixelSize: 11; opacity: 0.75 }
                }
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
            Button {
                objectName: "moveAllButton"
                font.pixelSize: 12
                leftPadding: 6
                rightPadding: 6
                visible: dialog.ready && dialog.controller.hasOpenWindows
                enabled: dialog.ready && !dialog.controller.movingAll && !dialog.controller.processing
                flat: true
                font.capitalization: Font.MixedCase
                text: dialog.ready && dialog.controller.movingAll ? "Moving all..."
                                                                  : "\u21F2  Launch all opened apps here"
                onClicked: dialog.controller.moveAll()
            }
        }
    }

    Component {
        id: headerRow
        RowLayout {
            height: 36
            Label {
                Layout.fillWidth: true
                text: row.text
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.bold: true
                opacity: 0.7
            }
            Button {
                visible: row.moveAll
                enabled: !dialog.controller.movingAll && !dialog.controller.processing
                flat: true
                font.capitalization: Font.MixedCase
                font.pixelSize: 12
                text: "Launch all opened apps here"
                onClicked: dialog.controller.moveAll()
            }
        }
    }

    Component {
        id: itemRow
        Rectangle {
            height: 56
            radius: 10
            color: row.selected ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
            border.color: row.selected ? AppColors.violet300 : "transparent"
            border.width: row.selected ? 1 : 0
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 10
                Item {
                    width: 28; height: 28
                    Image {
                        id: icon
                        anchors.fill: parent
                        visible: row.iconPath.length > 0 && status === Image.Ready
                        source: row.iconPath.length > 0 ? "file://" + row.iconPath : ""
                        fillMode: Image.PreserveAspectFit
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: !icon.visible
                        radius: 6
                        color: Qt.hsla(row.hue / 360, 0.6, 0.55, 1)
                        Label {
                            anchors.centerIn: parent
                            text: row.letter
                            textFormat: Text.PlainText
                            color: "white"
                            font.bold: true
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label { Layout.fillWidth: true; text: row.text; textFormat: Text.PlainText; elide: Text.ElideRight }
                    Label {
                        Layout.fillWidth: true
                        text: row.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        opacity: 0.65
                    }
                }
                BusyIndicator { visible: row.busy; running: visible; implicitWidth: 24; implicitHeight: 24 }
                Rectangle {
                    visible: !row.busy && row.selected
                    implicitWidth: badge.implicitWidth + 14
                    implicitHeight: 24
                    radius: 6
                    color: AppColors.violet300
                    Label {
                        id: badge
                        anchors.centerIn: parent
                        text: row.type === "window" ? "Bring Here \u21B5" : "Launch \u21B5"
                        textFormat: Text.PlainText
                        color: AppColors.violet900
                        font.pixelSize: 12
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: !row.busy && !dialog.controller.processing
                onClicked: dialog.controller.activate(row.item)
            }
        }
    }
}
