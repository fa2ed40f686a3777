import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import OrvelXr

// The frame of the settings pages: a title bar with the back arrow, the title and `actions`, and
// a scrolling column of content below.
Page {
    id: page

    property string pageTitle: ""
    property Component actions: null
    /// The content, laid out top to bottom.
    default property alias content: column.data
    /// False for a page whose content fills the area itself.
    property bool scrolling: true

    signal closed()

    // The router completes its push only when it pops the page itself.
    function close() {
        if (AppRouter.hasContext() && AppRouter.depth > 1 && StackView.view !== null
                && StackView.index === AppRouter.depth - 1)
            AppRouter.pop()
        else if (StackView.view)
            StackView.view.pop()
        page.closed()
    }

    // Back from a page pushed over this one, the list stands where the user left it: a list that
    // was pressed as the page was hidden settles 48 pixels up meanwhile.
    property real leftAtContentY: 0
    StackView.onDeactivating: page.leftAtContentY = flick.contentY
    StackView.onActivating: flick.contentY = page.leftAtContentY

    background: Rectangle { color: "#1E1B2E" }

    // Light text on the dark bar, whatever theme the page itself uses. The style draws the bar
    // inside its shadow effect, which the software renderer does not draw: there the bar is drawn
    // plain, so a light page never shows through it.
    header: ToolBar {
        id: bar
        Material.theme: Material.Dark
        Material.foreground: AppColors.violet50
        background: Rectangle {
            implicitHeight: 48
            color: "#2A2540"
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: ElevationEffect {
                elevation: bar.Material.elevation
                fullWidth: true
            }
        }
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "backButton"
                text: "\u2190"
                font.pixelSize: 20
                onClicked: page.close()
            }
            Label {
                objectName: "pageTitle"
                text: page.pageTitle
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.DemiBold
                elide: Label.ElideRight
                Layout.fillWidth: true
            }
            Loader {
                active: page.actions !== null
                sourceComponent: page.actions
                Layout.rightMargin: 8
            }
        }
    }

    Flickable {
        id: flick
        objectName: "pageFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        interactive: page.scrolling
        clip: true
        ScrollBar.vertical: ScrollBar { visible: page.scrolling }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 8
        }
    }
}
