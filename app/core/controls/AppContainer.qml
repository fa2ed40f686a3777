import QtQuick
import OrvelXr
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The page frame of most screens: the title area (back button or `leading`, the product title or
// `title`, `actions`; the tagline or `subtitle`), the body, and the bottom bar with the version
// text and `bottomAction`. Without `fullBleed` all of it stands in a white card inside a margin.
Item {
    id: frame

    /// The page content.
    default property alias body: bodySlot.data
    property Component leading: null
    property Component actions: null
    property Component bottomAction: null
    property Component title: null
    property Component subtitle: null
    property bool fullBleed: false
    /// Margins of the title area as {left, top, right, bottom}; none means the standard ones.
    property var headerMargins: null
    property bool scrollable: false

    readonly property int outerMargin: fullBleed ? 0 : 24
    readonly property int standardMargin: 20
    // The page on the stack may be an item that holds this frame (or a loader of it): the
    // stack view is then found among the ancestors, and the page is the child it holds.
    readonly property Item pageStack: StackView.view !== null ? StackView.view : enclosingStack()
    readonly property bool canGoBack: StackView.view !== null ? StackView.index > 0
                                      : pageStack !== null && pageStack.depth > 1
    function enclosingStack() {
        for (let item = frame.parent; item; item = item.parent) {
            if (item.depth !== undefined && item.currentItem !== undefined
                    && typeof item.pop === "function")
                return item
        }
        return null
    }

    signal backRequested()
    onBackRequested: if (pageStack) pageStack.pop()

    function margin(side) {
        return headerMargins && headerMargins[side] !== undefined ? headerMargins[side]
                                                                   : standardMargin
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.seed
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.bottomMargin: frame.fullBleed ? pageBottomBar.height : 0
        interactive: frame.scrollable
        clip: true
        contentWidth: width
        contentHeight: frame.scrollable ? Math.max(height, card.implicitHeight + 2 * frame.outerMargin)
                                        : height
        ScrollBar.vertical: ScrollBar { visible: frame.scrollable }

        RectangleCardWhite {
            id: card
            x: frame.outerMargin
            y: frame.outerMargin
            width: scroller.width - 2 * frame.outerMargin
            height: frame.scrollable ? implicitHeight : scroller.height - 2 * frame.outerMargin
            implicitHeight: column.implicitHeight
            color: frame.fullBleed ? "transparent" : Qt.rgba(1, 1, 1, 0.08)
            border.width: frame.fullBleed ? 0 : 1

            ColumnLayout {
                id: column
                anchors.fill: parent
                spacing: 0

                // The title area.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: frame.margin("left")
                    Layout.topMargin: frame.margin("top")
                    Layout.rightMargin: frame.margin("right")
                    Layout.bottomMargin: frame.margin("bottom")
                    spacing: 6

                    RowLayout {
                        id: titleRow
                        objectName: "titleRow"
                        Layout.fillWidth: true
                        spacing: 8

                        Loader {
                            id: leadingSlot
                            active: frame.leading !== null
                            visible: active
                            sourceComponent: frame.leading
                        }
                        BarIconButton {
                            id: backButton
                            objectName: "backButton"
                            visible: frame.leading === null && frame.canGoBack
                            glyph: "\u2190"
                            iconColor: "white"
                            onClicked: frame.backRequested()
                        }
                        Loader {
                            objectName: "titleSlot"
                            Layout.fillWidth: true
                            Layout.minimumWidth: actionsBox.rowWidth / 3
                            sourceComponent: frame.title !== null ? frame.title : productTitle
                        }
                        Flickable {
                            id: actionsBox
                            objectName: "actionsBox"
                            // At most 68 % of the row, and never so wide that the title
                            // keeps less than a third of it.
                            // From the frame's width: the row's own width is still being
                            // laid out when this is read.
                            readonly property real rowWidth: frame.width - 2 * frame.outerMargin
                                                             - frame.margin("left")
                                                             - frame.margin("right")
                            readonly property real boxWidth: Math.max(0, Math.min(
                                actionsLoader.implicitWidth, rowWidth * 0.68,
                                rowWidth * 2 / 3 - leadingSlot.implicitWidth
                                - (backButton.visible ? backButton.implicitWidth : 0)
                                - 3 * titleRow.spacing))
                            Layout.minimumWidth: boxWidth
                            Layout.preferredWidth: boxWidth
                            Layout.maximumWidth: boxWidth
                            implicitHeight: actionsLoader.implicitHeight
                            contentWidth: actionsLoader.implicitWidth
                            contentHeight: actionsLoader.implicitHeight
                            flickableDirection: Flickable.HorizontalFlick
                            clip: true
                            Loader {
                                id: actionsLoader
                                sourceComponent: frame.actions
                            }
                        }
                    }
                    Loader {
                        Layout.fillWidth: true
                        sourceComponent: frame.subtitle !== null ? frame.subtitle : tagline
                    }
                }

                Item {
                    id: bodySlot
                    objectName: "bodySlot"
                    Layout.fillWidth: true
                    Layout.fillHeight: !frame.scrollable
                    Layout.leftMargin: frame.standardMargin
                    Layout.rightMargin: frame.standardMargin
                    implicitHeight: childrenRect.height
                }

                Loader {
                    Layout.fillWidth: true
                    active: !frame.fullBleed
                    visible: active
                    sourceComponent: bottomBar
                }
            }
        }
    }

    Loader {
        id: pageBottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: frame.fullBleed
        height: active ? implicitHeight : 0
        sourceComponent: bottomBar
    }

    Component {
        id: productTitle
        RowLayout {
            spacing: 10
            // The logo: a lens in a ring.
            Rectangle {
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                radius: 18
                color: "transparent"
                border.color: "white"
                border.width: 3
                Rectangle {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    radius: 8
                    color: AppColors.violet300
                }
            }
            Label {
                text: "OrvelXR"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 30
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }

    Component {
        id: tagline
        Label {
            text: CommonTexts.texts.appTagline
            textFormat: Text.PlainText
            color: AppColors.violet200
            font.pixelSize: 15
        }
    }

    Component {
        id: bottomBar
        RowLayout {
            objectName: "bottomBar"
            spacing: 8
            Label {
                objectName: "versionText"
                Layout.fillWidth: true
                Layout.margins: frame.standardMargin
                text: "OrvelXR" + " v" + AppService.appVersion
                textFormat: Text.PlainText
                color: AppColors.violet200
                font.pixelSize: 13
            }
            Loader {
                Layout.rightMargin: frame.standardMargin
                active: frame.bottomAction !== null
                sourceComponent: frame.bottomAction
            }
        }
    }
}
