import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The hand-gesture page: the hand-tracking switch and the gestures the renderer understands.
SettingsPage {
    id: page
    objectName: "HandGestureSettingsView"
    pageTitle: S.current.settingsHandGestures

    HandGestureSettingsController { id: controller }

    SettingsSection {
        heading: S.current.settingsHandTrackingSection
        SwitchTile {
            objectName: "handTrackingTile"
            glyph: "\u270B"
            title: S.current.settingsEnableHandTracking
            on: controller.handTracking
            onSwitched: value => controller.handTracking = value
        }
    }
    Label {
        text: S.current.settingsHandTrackingDisclaimer
        textFormat: Text.PlainText
        color: AppColors.violet200
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: 4
    }
    SettingsSection {
        objectName: "gestureSection"
        heading: S.current.settingsGesturesSection
        Repeater {
            model: [
                { glyph: "\u{1F44D}", title: S.current.gesturesThumbsUp,
                  description: S.current.settingsGestureThumbsUpDesc },
                { glyph: "\u{1F90F}", title: S.current.gesturesPinch,
                  description: S.current.settingsGesturePinchDesc },
                { glyph: "\u270C", title: S.current.gesturesVictory,
                  description: S.current.settingsGestureVictoryDesc },
                { glyph: "\u261D", title: S.current.gesturesPoint,
                  description: S.current.settingsGesturePointDesc }
            ]
            delegate: RowLayout {
                required property var modelData
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 14
                Label {
                    text: modelData.glyph
                    font.pixelSize: 20
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    Layout.alignment: Qt.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Label {
                        text: modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                    }
                    Label {
                        text: modelData.description
                        textFormat: Text.PlainText
                        color: AppColors.violet200
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
