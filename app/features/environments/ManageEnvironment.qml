import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import OrvelXr

// The environment manager: the environments of the assets folder as cards with their export
// button and switch (at most one is on: the one the renderer shows around the user), imports
// of a glTF folder, a ZIP, a GLB or an EXR/HDR image under a checked name, and the assets
// folder in the file manager.
Item {
    id: page
    objectName: "ManageEnvironment"

    readonly property alias controller: manager
    property int exportIndex: -1
    // What the name dialog imports once accepted: "file" or "folder", and from where.
    property string pendingKind: ""
    property url pendingSource

    ManageEnvironmentController { id: manager }

    function chooseFile(filters) {
        importDialog.close()
        fileDialog.nameFilters = filters
        fileDialog.open()
    }
    function askForAssetName(kind, source, suggestion) {
        if (suggestion.length === 0)
            return
        page.pendingKind = kind
        page.pendingSource = source
        nameDialog.ask(suggestion)
    }

    AppContainer {
        anchors.fill: parent
        scrollable: true
        title: Label {
            text: S.current.environmentImmersiveAssets
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            font.bold: true
            elide: Text.ElideRight
        }
        subtitle: Item { implicitHeight: 0 }
        actions: Component {
            RowLayout {
                spacing: 4
                BarIconButton {
                    objectName: "docsButton"
                    glyph: "\u24D8"
                    iconColor: "white"
                    onClicked: Qt.openUrlExternally(manager.docsUrl)
                }
                Button {
                    objectName: "browsePolyHavenButton"
                    text: S.current.environmentBrowsePolyHaven
                    flat: true
                    onClicked: manager.browsePolyHaven()
                }
                BarIconButton {
                    objectName: "addButton"
                    glyph: "+"
                    iconColor: "white"
                    onClicked: importDialog.open()
                }
                BarIconButton {
                    objectName: "refreshButton"
                    glyph: "\u21BB"
                    iconColor: "white"
                    onClicked: manager.loadGtlfFiles()
                }
            }
        }

        ColumnLayout {
            width: parent.width
            spacing: 10

            Label {
                objectName: "assetsHint"
                text: S.current.environmentEnableAssetsHint
                textFormat: Text.PlainText
                opacity: 0.8
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Qt.rgba(1, 1, 1, 0.2)
            }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: manager.busy
                running: visible
            }

            ColumnLayout {
                objectName: "emptyState"
                visible: manager.entries.length === 0
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                spacing: 12
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: S.current.environmentNoAssets
                    textFormat: Text.PlainText
                }
                PrimaryButton {
                    objectName: "addAssetButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: S.current.environmentAddAsset
                    onClicked: importDialog.open()
                }
            }

            Repeater {
                model: manager.entries
                delegate: ItemDelegate {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "environmentCard"
                    Layout.fillWidth: true
                    implicitHeight: 68
                    onClicked: manager.toggle(index)
                    background: Rectangle {
                        radius: 12
                        color: card.modelData.active ? Qt.rgba(0.6, 0.5, 1, 0.22) : Qt.rgba(1, 1, 1, 0.06)
                        border.color: card.modelData.active ? AppColors.violet300 : Qt.rgba(1, 1, 1, 0.2)
                    }
                    contentItem: RowLayout {
                        spacing: 14
                        Label {
                            text: card.modelData.image ? "\u25D1" : "\u25A3"
                            font.pixelSize: 26
                            color: card.modelData.image ? "#FFD54F" : "#80CBC4"
                            Layout.leftMargin: 6
                        }
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Label {
                                text: card.modelData.name
                                textFormat: Text.PlainText
                                font.bold: true
                                font.pixelSize: 16
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                text: card.modelData.fileName
                                textFormat: Text.PlainText
                                opacity: 0.7
                                elide: Text.ElideMiddle
                                Layout.fillWidth: true
                            }
                        }
                        BarIconButton {
                            objectName: "exportButton"
                            glyph: "\u21E9"
                            iconColor: "white"
                            tooltipText: S.current.polyHavenExportAsset
                            onClicked: {
                                const target = manager.exportTarget(card.index)
                                if (target.toString().length === 0)
                                    return
                                page.exportIndex = card.index
                                exportDialog.selectedFile = target
                                exportDialog.open()
                            }
                        }
                        OnOffSwitch {
                            objectName: "activeSwitch"
                            checked: card.modelData.active
                            onToggled: manager.setActive(card.index, checked)
                        }
                    }
                }
            }
        }
    }

    EnvironmentDialog {
        id: importDialog
        objectName: "importDialog"
        width: Math.min(480, page.width - 40)
        title: S.current.environmentSelectAssetType
        contentItem: ColumnLayout {
            spacing: 4
            Repeater {
                model: [
                    { key: "folder", title: S.current.environmentGltfFolder, text: S.current.environmentGltfFolderDesc },
                    { key: "zip", title: S.current.environmentZipFile, text: S.current.environmentZipFileDesc },
                    { key: "glb", title: S.current.environmentGlbFile, text: S.current.environmentGlbFileDesc },
                    { key: "hdri", title: S.current.environmentExrFile, text: S.current.environmentExrFileDesc },
                    { key: "manage", title: S.current.environmentManageAssets, text: S.current.environmentManageAssetsDesc }
                ]
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "importChoice_" + modelData.key
                    Layout.fillWidth: true
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label { text: modelData.title; textFormat: Text.PlainText; font.bold: true }
                        Label {
                            text: modelData.text
                            textFormat: Text.PlainText
                            opacity: 0.7
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    onClicked: {
                        if (modelData.key === "folder") {
                            importDialog.close()
                            folderDialog.open()
                        } else if (modelData.key === "zip") {
                            page.chooseFile(["ZIP (*.zip)"])
                        } else if (modelData.key === "glb") {
                            page.chooseFile(["GLB (*.glb)"])
                        } else if (modelData.key === "hdri") {
                            page.chooseFile(["EXR / HDR (*.exr *.hdr *.EXR *.HDR)"])
                        } else {
                            importDialog.close()
                            manager.openAssetsFolder()
                        }
                    }
                }
            }
            Button {
                objectName: "importCancel"
                Layout.alignment: Qt.AlignRight
                text: S.current.actionCancel
                flat: true
                onClicked: importDialog.close()
            }
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        fileMode: FileDialog.OpenFile
        onAccepted: page.askForAssetName("file", selectedFile, manager.fileSuggestion(selectedFile))
    }
    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        onAccepted: page.askForAssetName("folder", selectedFolder,
                                         manager.folderSuggestion(selectedFolder))
    }
    FileDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: S.current.polyHavenExportAsset
        fileMode: FileDialog.SaveFile
        acceptLabel: S.current.actionSave  // else the style's dialog offers to open
        onAccepted: manager.exportAsset(page.exportIndex, selectedFile)
    }

    AssetNameDialog {
        id: nameDialog
        objectName: "nameDialog"
        width: Math.min(440, page.width - 40)
        validate: function(text) { return manager.nameError(text) }
        onAccepted: {
            if (page.pendingKind === "folder")
                manager.importFolder(page.pendingSource, nameDialog.acceptedName)
            else
                manager.importFile(page.pendingSource, nameDialog.acceptedName)
        }
    }
}
