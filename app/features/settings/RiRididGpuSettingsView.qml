import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The GPU page: graphics backend, DX12 shader compiler and the low-power GPU switch. Only stored;
// the renderer reads them at its next start.
SettingsPage {
    id: page
    objectName: "RiRididGpuSettingsView"
    pageTitle: S.current.settingsGpuBackend

    GpuSettingsController { id: controller }

    Label {
        text: S.current.settingsGpuBackendDesc
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ColumnLayout {
        objectName: "backendGroup"
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: [
                { value: "auto", label: S.current.settingsGpuAuto, available: true },
                { value: "dx12", label: S.current.settingsGpuDx12,
                  available: controller.dx12Available },
                { value: "vulkan", label: S.current.settingsGpuVulkan, available: true }
            ]
            delegate: ChoiceCard {
                required property var modelData
                objectName: "backend_" + modelData.value
                enabled: modelData.available
                label: modelData.label
                description: modelData.available ? "" : S.current.settingsNotAvailableHere
                selected: controller.backend === modelData.value
                onChosen: controller.setGpuBackend(modelData.value)
            }
        }
    }
    Label {
        Layout.topMargin: 12
        text: S.current.settingsDx12CompilerTitle
        textFormat: Text.PlainText
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
    Label {
        text: S.current.settingsDx12CompilerDesc
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ColumnLayout {
        objectName: "compilerGroup"
        Layout.fillWidth: true
        spacing: 6
        opacity: controller.compilerGroupOpacity
        Repeater {
            model: [
                { value: "fxc", label: S.current.settingsDx12Fxc,
                  description: S.current.settingsDx12FxcDesc },
                { value: "dxc", label: S.current.settingsDx12Dxc,
                  description: S.current.settingsDx12DxcDesc }
            ]
            delegate: ChoiceCard {
                required property var modelData
                objectName: "compiler_" + modelData.value
                enabled: controller.dx12Available
                label: modelData.label
                description: controller.dx12Available ? modelData.description
                                                      : S.current.settingsNotAvailableHere
                // No compiler is in use where DirectX 12 is not: none shows as chosen.
                selected: controller.dx12Available && controller.compiler === modelData.value
                onChosen: controller.setDx12Compiler(modelData.value)
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 12
        implicitHeight: lowPower.implicitHeight
        radius: 10
        color: "#2A2540"
        SwitchTile {
            id: lowPower
            objectName: "lowPowerTile"
            width: parent.width
            glyph: "\u23F2"
            title: S.current.settingsLowPowerGpuTitle
            subtitle: S.current.settingsLowPowerGpuDesc
            on: controller.lowPowerGpu
            onSwitched: value => controller.lowPowerGpu = value
        }
    }
}
