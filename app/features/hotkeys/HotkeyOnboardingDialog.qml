import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The one-time hot-key introduction: four features and the way to the management screen; a click
// outside closes it. The home screen opens it once, over the window.
Dialog {
    id: dialog
    objectName: "HotkeyOnboardingDialog"

    modal: true
    // Drawn flat: the raised background is a shader effect the software renderer leaves out.
    background: Rectangle {
        radius: 14
        color: "#2A2540"
        border.color: AppColors.violet30050
        border.width: 1
    }
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, parent ? parent.width - 40 : 520)
    padding: 24
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    HotkeyOnboarding { id: onboarding }

    component Feature: RowLayout {
        id: feature
        property string glyph: ""
        property color accent: "white"
        property string title: ""
        property string description: ""
        Layout.fillWidth: true
        spacing: 14
        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Layout.alignment: Qt.AlignTop
            radius: 10
            color: Qt.rgba(feature.accent.r, feature.accent.g, feature.accent.b, 0.2)
            Label {
                anchors.centerIn: parent
                text: feature.glyph
                color: feature.accent
                font.pixelSize: 20
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: feature.title
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Label {
                text: feature.description
                textFormat: Text.PlainText
                color: AppColors.violet200
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 16
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Label {
                text: "\u2328"
                font.pixelSize: 34
                color: AppColors.violet300
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Label {
                    text: S.current.hotkeyOnboardingTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.bold: true
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    text: S.current.hotkeyOnboardingSubtitle
                    textFormat: Text.PlainText
                    color: AppColors.violet200
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            ToolButton {
                objectName: "closeButton"
                text: "\u2715"
                Layout.alignment: Qt.AlignTop
                onClicked: dialog.close()
            }
        }
        Feature {
            glyph: "\u25A3"
            accent: "#A78BFA"
            title: S.current.hotkeyOnboardingFeatureManageApps
            description: S.current.hotkeyOnboardingFeatureManageAppsDesc
        }
        Feature {
            glyph: "\u{1F5B1}"
            accent: "#38BDF8"
            title: S.current.hotkeyOnboardingFeatureBringOrvel
            description: S.current.hotkeyOnboardingFeatureBringOrvelDesc
        }
        Feature {
            glyph: "\u25CE"
            accent: "#34D399"
            title: S.current.hotkeyOnboardingFeatureRecenter
            description: S.current.hotkeyOnboardingFeatureRecenterDesc
        }
        Feature {
            glyph: "\u21F2"
            accent: "#FBBF24"
            title: S.current.hotkeyOnboardingFeatureMoveAll
            description: S.current.hotkeyOnboardingFeatureMoveAllDesc
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "dismissButton"
                text: S.current.hotkeyOnboardingDismissButton
                flat: true
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: "configureButton"
                text: S.current.hotkeyOnboardingConfigureButton
                onClicked: {
                    dialog.close()
                    onboarding.openManageHotkeys()
                }
            }
        }
    }
}
