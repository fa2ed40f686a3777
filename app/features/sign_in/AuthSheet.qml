import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The sign-in sheet: rises from the bottom of the window, at most 90 % of its height, with a
// drag handle and the form. `openSheet()` shows it in sign-in mode; `finished` tells, once it
// has closed, whether a sign-in or a new account succeeded (false when the user dismissed it).
Drawer {
    id: sheet

    /// The account service; the app's own unless a test gives one.
    property var auth: AuthService
    property bool succeeded: false

    signal finished(bool signedIn)

    function openSheet() {
        succeeded = false
        form.reset()
        open()
    }

    objectName: "authSheet"
    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 0
    height: Math.min(parent ? parent.height * 0.9 : 0, content.implicitHeight + 48)
    parent: Overlay.overlay

    background: Rectangle {
        color: "#241A3A"
        radius: 20
        // Only the top corners are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 20
            color: parent.color
        }
    }

    onAboutToShow: form.shown = true
    onClosed: {
        form.shown = false
        sheet.finished(sheet.succeeded)
    }

    Rectangle {
        objectName: "dragHandle"
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: 40
        height: 4
        radius: 2
        color: AppColors.violet30050
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.topMargin: 24
        anchors.bottomMargin: 16
        contentWidth: width
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Item {
            id: content
            width: scroller.width
            implicitHeight: form.implicitHeight
            AuthViewBody {
                id: form
                auth: sheet.auth
                width: Math.min(parent.width - 48, 480)
                anchors.horizontalCenter: parent.horizontalCenter
                onSuccess: {
                    sheet.succeeded = true
                    sheet.close()
                }
            }
        }
    }
}
