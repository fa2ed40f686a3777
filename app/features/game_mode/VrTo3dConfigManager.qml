import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import OrvelXr

// The VRto3D driver's configuration with the SteamVR endpoint: edited in sections, written on
// Save, reloaded, reset to the defaults; the display SteamVR runs on is chosen here too.
Item {
    id: view
    objectName: "VrTo3dConfigManager"

    property var device
    property var steamVrEndpoint: ({ host: "127.0.0.1", port: 4242 })
    property var gamingMode: null
    property VrTo3dConfigController controller: null

    Component {
        id: ownController
        VrTo3dConfigController {}
    }
    Component.onCompleted: {
        if (controller === null)
            controller = ownController.createObject(view, { device: view.device,
                                                            steamVrEndpoint: view.steamVrEndpoint,
                                                            gamingMode: view.gamingMode })
        controller._loadConfig()
    }

    function save() {
        if (endpointLoader.item)
            endpointLoader.item.save()
        controller._saveConfig()
    }

    readonly property var wholeFields: ["render_width", "render_height", "display_index"]

    component NumberField: KInputTextField {
        property string key: ""
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        text: view.controller ? view.controller.numbers[key] : ""
        onTextChanged: {
            const kept = view.controller.setNumber(key, text)
            if (kept !== text)
                text = kept
        }
    }
    component FlagSwitch: RowLayout {
        property string key: ""
        property string label: ""
        Layout.fillWidth: true
        Label { Layout.fillWidth: true; text: parent.label; textFormat: Text.PlainText }
        OnOffSwitch {
            objectName: "flagSwitch_" + parent.key
            checked: view.controller ? view.controller.flags[parent.key] === true : false
            onToggled: view.controller.setFlag(parent.key, checked)
        }
    }
    component NameDropdown: ColumnLayout {
        property string label: ""
        property var choices: []
        property string current: ""
        signal chosen(string name)
        Layout.fillWidth: true
        Label { text: parent.label; textFormat: Text.PlainText; color: AppColors.violet100 }
        ComboBox {
            Layout.fillWidth: true
            model: parent.choices
            textRole: "label"
            currentIndex: {
                for (let i = 0; i < parent.choices.length; ++i)
                    if (parent.choices[i].name === parent.current) return i
                return -1
            }
            onActivated: function (index) { parent.chosen(parent.choices[index].name) }
        }
    }

    AppContainer {
        anchors.fill: parent
        scrollable: true
        title: Component {
            RowLayout {
                Label {
                    Layout.fillWidth: true
                    text: S.current.gameModeSteamVrConfigTitle
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 26
                    font.bold: true
                }
                BarIconButton {
                    glyph: "\u{1F4BE}"
                    iconColor: "white"
                    tooltipText: S.current.gameModeSaveConfig
                    onClicked: view.save()
                }
                BarIconButton {
                    objectName: "actionsButton"
                    glyph: "\u2630"
                    iconColor: "white"
                    tooltipText: S.current.commonActions
                    onClicked: actions.open()
                }
            }
        }

        ColumnLayout {
            width: parent.width
            spacing: 14

            BusyIndicator {
                visible: view.controller && view.controller.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }

            ColumnLayout {
                objectName: "configBody"
                visible: view.controller && !view.controller.loading
                Layout.fillWidth: true
                spacing: 14

                RectangleCardWhite {
                    Layout.fillWidth: true
                    implicitHeight: note.implicitHeight + 24
                    Label {
                        id: note
                        anchors.fill: parent
                        anchors.margins: 12
                        text: S.current.gameModeVrto3dNote
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                    }
                }

                ConfigSection {
                    Layout.fillWidth: true
                    icon: "\u{1F3AE}"
                    title: S.current.gameModeSteamVrSettings
                    sectionContent: [
                        FlagSwitchAuto {},
                        RectangleCardWhite {
                            objectName: "displayCard"
                            Layout.fillWidth: true
                            implicitHeight: displayRow.implicitHeight + 20
                            RowLayout {
                                id: displayRow
                                anchors.fill: parent
                                anchors.margins: 10
                                Label { text: "\u{1F5B5}"; font.pixelSize: 20 }
                                ColumnLayout {
                                    Label { text: S.current.gameModeDisplayForSteamVr; textFormat: Text.PlainText; font.bold: true }
                                    Label {
                                        objectName: "displayCardText"
                                        text: view.controller ? view.controller.displayCardText : ""
                                        textFormat: Text.PlainText
                                        color: AppColors.violet100
                                    }
                                }
                                Item { Layout.fillWidth: true }
                                Label { text: "\u203A"; font.pixelSize: 22 }
                            }
                            TapHandler { onTapped: view.controller.selectDisplay() }
                        },
                        Loader {
                            id: endpointLoader
                            Layout.fillWidth: true
                            active: view.controller && !view.controller.loading
                            sourceComponent: NetworkProtocolConfigEditor {
                                embedded: true
                                config: view.controller.steamVrEndpoint
                                validate: function (host, port) {
                                    return view.gamingMode ? view.gamingMode.endpointErrors(host, port)
                                                           : { host: "", port: "" }
                                }
                                onSaved: function (host, port) { view.controller.endpointSaved(host, port) }
                            }
                        }
                    ]
                }

                ConfigSection {
                    Layout.fillWidth: true
                    icon: "\u{1F5BC}"
                    title: S.current.gameModeWindowRenderSettings
                    sectionContent: RowLayout {
                        Layout.fillWidth: true
                        NumberField { key: "render_width"; label: S.current.gameModeRenderWidth; hint: "1920" }
                        NumberField { key: "render_height"; label: S.current.gameModeRenderHeight; hint: "1080" }
                    }
                }

                ConfigSection {
                    Layout.fillWidth: true
                    icon: "\u{1F4FA}"
                    title: S.current.gameModeDisplaySettings
                    sectionContent: GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        NumberField { key: "aspect_ratio"; label: S.current.gameModeAspectRatio; hint: "1.77778" }
                        NumberField { key: "fov"; label: S.current.arFov; hint: "90.0" }
                        NumberField { key: "depth"; label: S.current.gameModeDepth; hint: "0.4" }
                        NumberField { key: "convergence"; label: S.current.gameModeConvergence; hint: "4.0" }
                        NumberField { key: "display_latency"; label: S.current.gameModeDisplayLatency; hint: "0.011" }
                        NumberField { key: "display_frequency"; label: S.current.gameModeDisplayFrequency; hint: "60.0" }
                        NumberField { objectName: "displayIndexField"; key: "display_index"; label: S.current.gameModeDisplayIndex; hint: "0" }
                        Item { Layout.fillWidth: true; Layout.preferredWidth: 1 }
                    }
                }

                ConfigSection {
                    Layout.fillWidth: true
                    icon: "\u2699"
                    title: S.current.gameModeFeatureToggles
                    sectionContent: [
                        FlagSwitch { key: "async_enable"; label: S.current.gameModeAsyncEnable },
                        FlagSwitch { key: "disable_hotkeys"; label: S.current.gameModeDisableHotkeys },
                        FlagSwitch { key: "tab_enable"; label: S.current.gameModeTabEnable },
                        FlagSwitch { key: "reverse_enable"; label: S.current.gameModeReverseEnable },
                        FlagSwitch { key: "vd_fsbs_hack"; label: S.current.gameModeVdFsbsHack },
                        FlagSwitch { key: "dash_enable"; label: S.current.gameModeDashEnable },
                        FlagSwitch { key: "auto_focus"; label: S.current.gameModeAutoFocus }
                    ]
                }

                ConfigSection {
                    Layout.fillWidth: true
                    icon: "\u{1F579}"
                    title: S.current.gameModeControllerSettings
                    sectionContent: [
                        FlagSwitch { key: "pitch_enable"; label: S.current.gameModePitchEnable },
                        FlagSwitch { key: "yaw_enable"; label: S.current.gameModeYawEnable },
                        NameDropdown {
                            label: S.current.gameModePoseResetKey
                            choices: view.controller ? view.controller.keyChoices : []
                            current: view.controller ? view.controller.names["pose_reset_key"] : ""
                            onChosen: function (name) { view.controller.setName("pose_reset_key", name) }
                        },
                        NameDropdown {
                            label: S.current.gameModeCtrlToggleKey
                            choices: view.controller ? view.controller.keyChoices : []
                            current: view.controller ? view.controller.names["ctrl_toggle_key"] : ""
                            onChosen: function (name) { view.controller.setName("ctrl_toggle_key", name) }
                        },
                        NameDropdown {
                            label: S.current.gameModeCtrlToggleType
                            choices: view.controller ? view.controller.kindChoices : []
                            current: view.controller ? view.controller.names["ctrl_toggle_type"] : ""
                            onChosen: function (name) { view.controller.setName("ctrl_toggle_type", name) }
                        },
                        RowLayout {
                            Layout.fillWidth: true
                            NumberField { key: "pitch_radius"; label: S.current.gameModePitchRadius; hint: "0.0" }
                            NumberField { key: "ctrl_deadzone"; label: S.current.gameModeCtrlDeadzone; hint: "0.05" }
                        },
                        NumberField { key: "ctrl_sensitivity"; label: S.current.gameModeCtrlSensitivity; hint: "1.0" }
                    ]
                }

                ConfigSection {
                    Layout.fillWidth: true
                    icon: "\u{1F464}"
                    title: S.current.gameModeUserSettings
                    sectionContent: [
                        Repeater {
                            model: view.controller ? view.controller.userSettings : []
                            ConfigSection {
                                id: userCard
                                required property var modelData
                                required property int index
                                objectName: "userSetting" + index
                                Layout.fillWidth: true
                                expanded: false
                                title: modelData.title + "  \u2014  " + modelData.subtitle
                                sectionContent: [
                                    NameDropdown {
                                        label: S.current.gameModeUserLoadKey
                                        choices: view.controller.keyChoices
                                        current: userCard.modelData.loadKey
                                        onChosen: function (name) { view.controller.setUserSettingName(userCard.index, "loadKey", name) }
                                    },
                                    NameDropdown {
                                        label: S.current.gameModeUserStoreKey
                                        choices: view.controller.keyChoices
                                        current: userCard.modelData.storeKey
                                        onChosen: function (name) { view.controller.setUserSettingName(userCard.index, "storeKey", name) }
                                    },
                                    NameDropdown {
                                        label: S.current.gameModeUserKeyType
                                        choices: view.controller.kindChoices
                                        current: userCard.modelData.keyType
                                        onChosen: function (name) { view.controller.setUserSettingName(userCard.index, "keyType", name) }
                                    },
                                    RowLayout {
                                        Layout.fillWidth: true
                                        KInputTextField {
                                            Layout.fillWidth: true
                                            label: S.current.gameModeUserDepth
                                            hint: "0.4"
                                            text: userCard.modelData.depthText
                                            onTextChanged: view.controller.setUserSettingText(userCard.index, "depth", text)
                                        }
                                        KInputTextField {
                                            Layout.fillWidth: true
                                            label: S.current.gameModeUserConvergence
                                            hint: "4.0"
                                            text: userCard.modelData.convergenceText
                                            onTextChanged: view.controller.setUserSettingText(userCard.index, "convergence", text)
                                        }
                                    },
                                    Button {
                                        text: "\u2716 " + S.current.actionRemove
                                        flat: true
                                        onClicked: view.controller._removeUserSetting(userCard.index)
                                    }
                                ]
                            }
                        },
                        Button {
                            objectName: "addUserSetting"
                            text: "+ " + S.current.gameModeAddUserSetting
                            onClicked: view.controller._addUserSetting()
                        }
                    ]
                }
            }
        }
    }

    component FlagSwitchAuto: RowLayout {
        Layout.fillWidth: true
        Label { Layout.fillWidth: true; text: S.current.gameModeAutoLaunchOrvelxr; textFormat: Text.PlainText }
        OnOffSwitch {
            objectName: "autoLaunchSwitch"
            checked: view.controller ? view.controller.autoLaunch : false
            onToggled: view.controller.autoLaunch = checked
        }
    }

    Drawer {
        id: actions
        objectName: "actionsDrawer"
        edge: Qt.RightEdge
        width: Math.min(360, view.width * 0.8)
        height: view.height
        // Opaque, over a dark dim: the page's texts must not show through the entries.
        background: Rectangle { color: AppColors.violet900 }
        Overlay.modal: Rectangle { color: "#99000000" }
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
            RowLayout {
                Label { Layout.fillWidth: true; text: S.current.commonActions; font.bold: true; font.pixelSize: 18 }
                ToolButton { text: "\u2715"; onClicked: actions.close() }
            }
            Repeater {
                model: [
                    { title: S.current.gameModeSaveConfig, desc: S.current.gameModeSaveConfigDesc, act: "save" },
                    { title: S.current.gameModeReloadConfig, desc: S.current.gameModeReloadConfigDesc, act: "reload" },
                    { title: S.current.gameModeOpenConfigFolder, desc: S.current.gameModeOpenConfigFolderDesc, act: "folder" },
                    { title: S.current.gameModeResetToDefaults, desc: S.current.gameModeResetToDefaultsDesc, act: "reset" }
                ]
                // Title and description wrap, so that longer languages keep their whole text.
                ItemDelegate {
                    id: entry
                    required property var modelData
                    objectName: "actionEntry_" + modelData.act
                    Layout.fillWidth: true
                    text: modelData.title
                    contentItem: RowLayout {
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "actionTitle"
                                Layout.fillWidth: true
                                text: entry.modelData.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                            }
                            Label {
                                objectName: "actionDescription"
                                Layout.fillWidth: true
                                text: entry.modelData.desc
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                opacity: 0.75
                            }
                        }
                        Label { text: "\u203A"; font.pixelSize: 20 }
                    }
                    onClicked: {
                        actions.close()
                        if (modelData.act === "save") view.save()
                        else if (modelData.act === "reload") view.controller._loadConfig()
                        else if (modelData.act === "folder") view.controller._openJsonFile()
                        else resetDialog.open()
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    Dialog {
        id: resetDialog
        modal: true
        width: Math.min(460, view.width - 40)
        anchors.centerIn: Overlay.overlay
        title: S.current.gameModeResetConfigTitle
        Label {
            width: parent ? parent.width : 400
            text: S.current.gameModeResetConfigConfirm
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
        }
        footer: DialogButtonBox {
            Button { text: S.current.actionCancel; flat: true; onClicked: resetDialog.close() }
            Button {
                text: S.current.actionReset
                Material.background: "#E53935"
                onClicked: {
                    resetDialog.close()
                    view.controller._resetToDefaults()
                }
            }
        }
    }
}
